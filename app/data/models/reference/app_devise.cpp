/*
 * Reads currencies from documents, writes them back as maps and supplies the built-in ones.
 * devisesDepart passes its built-in documents through the same depuisFirestore as stored ones, so
 * both get the same defaults and type checks; deviseParDefaut takes the first of that list. The
 * code acts as the document id: it is passed beside the fields, and versMap leaves it out.
 */
#include "app/data/models/reference/app_devise.h"

#include "platform/reference/devises_depart.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

// An absent key and an explicit null both give `defaut`; only a present value of another kind
// throws.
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
    d.nom = lireTexte(donnees, QStringLiteral("nom"), id);
    d.symbole = lireTexte(donnees, QStringLiteral("symbole"), id);
    d.positionSymbole = lireTexte(donnees, QStringLiteral("position_symbole"), QStringLiteral("apres"));
    d.separateurMilliers = lireTexte(donnees, QStringLiteral("separateur_milliers"), QStringLiteral(" "));

    const Valeur* decimales = donnees.trouver(QStringLiteral("decimales"));
    // When this block is skipped, decimales keeps the 0 of its declaration.
    if (decimales != nullptr && !decimales->estNul()) {
        if (decimales->estEntier())
            d.decimales = static_cast<int>(decimales->versEntier());
        else if (decimales->estReel())
            d.decimales = static_cast<int>(decimales->versReel()); // a whole real such as 2.0
        else
            throw ErreurValeur(QStringLiteral("Devise : le champ decimales doit être un entier."));
    }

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
    // constFirst needs a non-empty list, and the order of documentsDevisesDepart decides which
    // currency is the default. The currency is copied out before the temporary list is destroyed.
    return devisesDepart().constFirst();
}

QList<AppDevise> devisesDepart()
{
    QList<AppDevise> devises;
    for (const Carte& document : documentsDevisesDepart())
        devises.append(
            AppDevise::depuisFirestore(document.valeur(QStringLiteral("code")).versTexte(), document));
    return devises;
}
