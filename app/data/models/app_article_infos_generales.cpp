/*
 * Converts an article's general information between its stored map and a value. Reading checks the
 * fields one by one, and the price list entry by entry, before the article is returned; writing
 * builds a new map under the same key names. Optional fields are not all written alike: the price
 * including tax is left out when there is none, while the optional texts keep their key.
 */
#include "app/data/models/app_article_infos_generales.h"

#include "app/data/models/ecriture_champs.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/values/erreur.h"

namespace
{

const QString quoi = QStringLiteral("Article (infos_generales)");

// Returns the price list as stored once each entry has proved to be a number. One bad price
// refuses the whole article, and the message names that entry.
Carte lireTarifs(const Carte& donnees)
{
    const Carte tarifs = lireCarte(donnees, QStringLiteral("tarifs"), quoi);
    for (const auto& [nom, prix] : tarifs) {
        if (!prix.estNombre())
            throw ErreurValeur(QStringLiteral("%1 : le tarif %2 doit être un nombre.").arg(quoi, nom));
    }
    return tarifs;
}

} // namespace

AppArticleInfosGenerales AppArticleInfosGenerales::depuisFirestore(const Carte& donnees)
{
    AppArticleInfosGenerales i;
    i.ref = lireTexte(donnees, QStringLiteral("ref"), {}, quoi);
    i.nom = lireTexte(donnees, QStringLiteral("nom"), {}, quoi);
    i.categorieId = lireTexte(donnees, QStringLiteral("categorie_id"), {}, quoi);
    i.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("actif"), quoi);
    i.tvaActive = lireBooleenOptionnel(donnees, QStringLiteral("tva_active"), quoi).value_or(false);
    // The rate is read whatever tva_active says, so an inactive tax keeps its rate through a read
    // and a write.
    i.tva = lireNombre(donnees, QStringLiteral("tva"), Nombre(0), quoi);
    i.prixVenteHt = lireNombre(donnees, QStringLiteral("prix_vente_ht"), Nombre(0), quoi);
    i.prixVenteTtc = lireNombreOptionnel(donnees, QStringLiteral("prix_vente_ttc"), quoi);
    i.tarifs = lireTarifs(donnees);
    i.codeBarre = lireTexteOptionnel(donnees, QStringLiteral("code_barre"), quoi);
    i.description = lireTexteOptionnel(donnees, QStringLiteral("description"), quoi);
    i.photoUrl = lireTexteOptionnel(donnees, QStringLiteral("photo_url"), quoi);
    // Read straight from the value with false as fallback, not through the checking helper that
    // tva_active uses.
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
    // Without a price the key is absent from the map, which reads back as none. Code that merges
    // this map into a stored document must not expect it to clear an earlier price.
    if (prixVenteTtc)
        c.inserer(QStringLiteral("prix_vente_ttc"), prixVenteTtc->versValeur());
    c.inserer(QStringLiteral("tarifs"), Valeur(tarifs));
    c.inserer(QStringLiteral("code_barre"), texteOuNul(codeBarre));
    c.inserer(QStringLiteral("description"), texteOuNul(description));
    c.inserer(QStringLiteral("photo_url"), texteOuNul(photoUrl));
    c.inserer(QStringLiteral("visible_externe"), Valeur(visibleExterne));
    return c;
}
