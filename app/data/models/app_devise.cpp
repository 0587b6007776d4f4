/*
 * Converts currencies between stored maps and values, and supplies the built-in ones. The currency
 * code is the document's id, so depuisFirestore takes it as an argument and versMap leaves it out;
 * documentDeviseDepart puts it back as a field for the starting documents. Missing display
 * settings take defaults that still let the currency be shown.
 */
#include "app/data/models/app_devise.h"

#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

// Null counts as absent, but an empty text is kept: an empty separator stays empty and does not
// become a space.
QString lireTexte(const Carte& donnees, const QString& cle, const QString& defaut)
{
    const Valeur* v = donnees.trouver(cle);
    if (v == nullptr || v->estNul())
        return defaut;
    if (!v->estTexte())
        throw ErreurValeur(QStringLiteral("Devise : le champ %1 doit être un texte.").arg(cle));
    return v->versTexte();
}

} // namespace

AppDevise AppDevise::depuisFirestore(const QString& id, const Carte& donnees)
{
    AppDevise d;
    d.code = id;
    // Name and symbol fall back to the code: a document "EUR" with neither shows "EUR" for both.
    d.nom = lireTexte(donnees, QStringLiteral("nom"), id);
    d.symbole = lireTexte(donnees, QStringLiteral("symbole"), id);
    d.positionSymbole = lireTexte(donnees, QStringLiteral("position_symbole"), QStringLiteral("apres"));
    d.separateurMilliers = lireTexte(donnees, QStringLiteral("separateur_milliers"), QStringLiteral(" "));

    // When the field is absent or null, the value set by the type itself stays. Numbers may be
    // stored as integer or real, so both are accepted; a text such as "2" throws.
    const Valeur* decimales = donnees.trouver(QStringLiteral("decimales"));
    if (decimales != nullptr && !decimales->estNul()) {
        if (decimales->estEntier())
            d.decimales = static_cast<int>(decimales->versEntier());
        else if (decimales->estReel())
            d.decimales = static_cast<int>(decimales->versReel()); // a whole real such as 2.0
        else
            throw ErreurValeur(QStringLiteral("Devise : le champ decimales doit être un entier."));
    }

    // As for decimales, absent or null keeps the type's own value; 0 and 1 are refused, since only
    // a boolean is accepted.
    const Valeur* actif = donnees.trouver(QStringLiteral("actif"));
    if (actif != nullptr && !actif->estNul()) {
        if (!actif->estBooleen())
            throw ErreurValeur(QStringLiteral("Devise : le champ actif doit être un booléen."));
        d.actif = actif->versBooleen();
    }
    return d;
}

Carte AppDevise::versMap() const
{
    return Carte{
        {QStringLiteral("nom"), Valeur(nom)},
        {QStringLiteral("symbole"), Valeur(symbole)},
        {QStringLiteral("position_symbole"), Valeur(positionSymbole)},
        {QStringLiteral("decimales"), Valeur(decimales)},
        {QStringLiteral("separateur_milliers"), Valeur(separateurMilliers)},
        {QStringLiteral("actif"), Valeur(actif)},
    };
}

AppDevise deviseParDefaut()
{
    // The values follow the order of the type's fields: code, name, symbol, symbol position,
    // decimals, thousands separator, active. Several neighbours are texts, so two swapped ones
    // would still compile.
    return AppDevise{QStringLiteral("XAF"),
                     QStringLiteral("Franc CFA (BEAC)"),
                     QStringLiteral("FCFA"),
                     QStringLiteral("apres"),
                     0,
                     QStringLiteral(" "),
                     true};
}

// The default currency comes first and is taken from deviseParDefaut, so a change there reaches
// this list too.
QList<AppDevise> devisesDepart()
{
    return {
        deviseParDefaut(),
        AppDevise{QStringLiteral("ECO"), QStringLiteral("Eco (CEDEAO)"), QStringLiteral("ECO"),
                  QStringLiteral("apres"), 0, QStringLiteral(" "), true},
        AppDevise{QStringLiteral("EUR"), QStringLiteral("Euro"), QStringLiteral("€"), QStringLiteral("apres"),
                  2, QStringLiteral(" "), true},
        AppDevise{QStringLiteral("USD"), QStringLiteral("Dollar américain"), QStringLiteral("$"),
                  QStringLiteral("avant"), 2, QStringLiteral(","), true},
    };
}

// Copies the six entries of versMap after the code, giving seven; a key added to versMap follows
// without a change here.
Carte documentDeviseDepart(const AppDevise& devise)
{
    Carte c{{QStringLiteral("code"), Valeur(devise.code)}};
    for (const auto& [cle, valeur] : devise.versMap())
        c.inserer(cle, valeur);
    return c;
}
