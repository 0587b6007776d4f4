/*
 * Reads the catalogue settings field by field, starting from the defaults, so that one unusable
 * field does not affect the others.
 */
#include "app/domain/entities/app_catalogue_reglages.h"

#include "platform/values/valeur.h"

namespace
{

std::optional<QString> texteNonVide(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    // An empty text counts as absent, so callers only have to test the optional.
    if (!v.estTexte() || v.versTexte().isEmpty())
        return std::nullopt;
    return v.versTexte();
}

} // namespace

AppCatalogueReglages AppCatalogueReglages::depuisFirestore(const std::optional<Carte>& donnees)
{
    AppCatalogueReglages r;
    if (!donnees)
        return r;
    // Compares the whole value with a boolean true instead of converting it, so a text "true"
    // leaves the flag false.
    const auto vrai = [&](const char* cle) {
        return donnees->valeur(QString::fromLatin1(cle)) == Valeur(true);
    };
    r.actif = vrai("actif");
    r.vitrineLimiteAtteinte = vrai("vitrine_limite_atteinte");
    r.demandesActives = vrai("demandes_actives");
    r.whatsappActif = vrai("whatsapp_actif");
    r.lienLisible = texteNonVide(*donnees, QStringLiteral("lien_lisible"));
    r.whatsappNumero = texteNonVide(*donnees, QStringLiteral("whatsapp_numero"));
    return r;
}
