/*
 * Converts the general block of an article, holding its identity, VAT, prices and display data,
 * between the stored map and a record. Reading is strict through the helpers and lireTarifs,
 * except for visible_externe, which falls back silently. Writing keeps the block's key order,
 * which is why the map is built in two stages around the optional tax-inclusive price.
 */
#include "app/data/models/catalogue/app_article_infos_generales.h"

#include "app/data/models/commun/ecriture_champs.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/values/erreur.h"

namespace
{

const QString quoiArticleInfosGenerales = QStringLiteral("Article (infos_generales)");

// Returns the price lists as stored once each value has proved to be a number, so integers and
// reals keep their form. {standard: 500, vip: "400"} throws an error naming vip; an empty map
// passes.
Carte lireTarifs(const Carte& donnees)
{
    const Carte tarifs = lireCarte(donnees, QStringLiteral("tarifs"), quoiArticleInfosGenerales);
    for (const auto& [nom, prix] : tarifs) {
        if (!prix.estNombre())
            throw ErreurValeur(
                QStringLiteral("%1 : le tarif %2 doit être un nombre.").arg(quoiArticleInfosGenerales, nom));
    }
    return tarifs;
}

} // namespace

AppArticleInfosGenerales AppArticleInfosGenerales::depuisFirestore(const Carte& donnees)
{
    AppArticleInfosGenerales i;
    i.ref = lireTexte(donnees, QStringLiteral("ref"), {}, quoiArticleInfosGenerales);
    i.nom = lireTexte(donnees, QStringLiteral("nom"), {}, quoiArticleInfosGenerales);
    i.categorieId = lireTexte(donnees, QStringLiteral("categorie_id"), {}, quoiArticleInfosGenerales);
    i.statut =
        lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("actif"), quoiArticleInfosGenerales);
    i.tvaActive = lireBooleenOptionnel(donnees, QStringLiteral("tva_active"), quoiArticleInfosGenerales)
                      .value_or(false);
    i.tva = lireNombre(donnees, QStringLiteral("tva"), Nombre(0), quoiArticleInfosGenerales);
    i.prixVenteHt =
        lireNombre(donnees, QStringLiteral("prix_vente_ht"), Nombre(0), quoiArticleInfosGenerales);
    // Stays none when missing and is not computed from the other price and the rate, since its
    // presence tells how the price was entered.
    i.prixVenteTtc =
        lireNombreOptionnel(donnees, QStringLiteral("prix_vente_ttc"), quoiArticleInfosGenerales);
    i.tarifs = lireTarifs(donnees);
    i.codeBarre = lireTexteOptionnel(donnees, QStringLiteral("code_barre"), quoiArticleInfosGenerales);
    i.description = lireTexteOptionnel(donnees, QStringLiteral("description"), quoiArticleInfosGenerales);
    i.photoUrl = lireTexteOptionnel(donnees, QStringLiteral("photo_url"), quoiArticleInfosGenerales);
    // Bypasses the helpers so that a value of another kind, such as the text "true", hides the
    // article instead of making the whole document unreadable.
    i.visibleExterne = donnees.valeur(QStringLiteral("visible_externe")).versBooleen(false);
    return i;
}

Carte AppArticleInfosGenerales::versFirestore() const
{
    Carte c{
        {QStringLiteral("ref"), Valeur(ref)},
        {QStringLiteral("nom"), Valeur(nom)},
        {QStringLiteral("categorie_id"), Valeur(categorieId)},
        {QStringLiteral("statut"), Valeur(statut)},
        {QStringLiteral("tva_active"), Valeur(tvaActive)},
        {QStringLiteral("tva"), tva.versValeur()},
        {QStringLiteral("prix_vente_ht"), prixVenteHt.versValeur()},
    };
    // Inserted only when set, and before tarifs to hold its place in the order. Writing null here
    // would break the rule that the key's absence means a price entered without tax.
    if (prixVenteTtc)
        c.inserer(QStringLiteral("prix_vente_ttc"), prixVenteTtc->versValeur());
    c.inserer(QStringLiteral("tarifs"), Valeur(tarifs));
    c.inserer(QStringLiteral("code_barre"), texteOuNul(codeBarre));
    c.inserer(QStringLiteral("description"), texteOuNul(description));
    c.inserer(QStringLiteral("photo_url"), texteOuNul(photoUrl));
    c.inserer(QStringLiteral("visible_externe"), Valeur(visibleExterne));
    return c;
}
