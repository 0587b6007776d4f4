/*
 * Builds a country from its document with two kinds of readers. The strict ones throw when a field
 * has the wrong type, while the tolerant ones turn it into none or false.
 */
#include "app/domain/entities/app_pays.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/valeur.h"

namespace
{

std::optional<QString> texteNonVide(const Valeur& v)
{
    if (v.estTexte() && !v.versTexte().isEmpty())
        return v.versTexte();
    return std::nullopt;
}

} // namespace

AppPays AppPays::depuisFirestore(const QString& id, const Carte& donnees)
{
    // Context handed to the strict readers, for example "Pays SN" for the id "SN".
    const QString quoi = QStringLiteral("Pays %1").arg(id);
    AppPays p;
    p.code = id;
    p.nom = lireTexte(donnees, QStringLiteral("nom"), id, quoi);
    p.indicatif = lireTexte(donnees, QStringLiteral("indicatif"), {}, quoi);
    p.deviseCodeDefaut = texteNonVide(donnees.valeur(QStringLiteral("devise_code_defaut")));
    p.langueDefaut = lireTexte(donnees, QStringLiteral("langue_defaut"), QStringLiteral("fr"), quoi);
    p.zeroApresIndicatif = donnees.valeur(QStringLiteral("zero_apres_indicatif")).versBooleen(false);
    // A country without this field counts as active, so only an explicit false turns it off.
    p.actif = lireBooleenOptionnel(donnees, QStringLiteral("actif"), quoi).value_or(true);
    p.drapeau = texteNonVide(donnees.valeur(QStringLiteral("drapeau")));
    return p;
}
