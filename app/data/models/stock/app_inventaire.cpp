/*
 * Converts inventories between stored maps and records on three nested levels: an inventory holds
 * lines, and a line may hold counted lots. Reading goes down from the inventory, each level
 * calling the builder of the next, so an error in one lot abandons the whole inventory. Lots and
 * lines can also be written back, a line writing its own lots. The sum of valued gaps is a
 * separate function working on lines alone.
 */
#include "app/data/models/stock/app_inventaire.h"

#include "app/data/models/commun/ecriture_champs.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"

namespace
{
const QString quoiInventaire = QStringLiteral("Inventaire");

// Accepts the integer milliseconds that AppLotCompte::versFirestore writes as well as a timestamp.
// For example, 1700000000000 is 14 November 2023, 22:13:20 UTC, then shown in local time. A text
// or a fractional number gives none without throwing, unlike the other fields of the lot.
std::optional<QDateTime> dateLot(const Valeur& v)
{
    if (v.estEntier())
        return Horodatage::depuisMillisecondes(v.versEntier()).versQDateTimeLocale();
    if (v.estHorodatage())
        return v.versHorodatage().versQDateTimeLocale();
    return std::nullopt;
}
} // namespace

AppLotCompte AppLotCompte::depuisFirestore(const Carte& donnees)
{
    AppLotCompte l;
    l.numLot = lireTexteOptionnel(donnees, QStringLiteral("num_lot"), quoiInventaire);
    l.dateExpiration = dateLot(donnees.valeur(QStringLiteral("date_expiration")));
    l.quantiteTheorique =
        lireNombre(donnees, QStringLiteral("quantite_theorique"), Nombre(0), quoiInventaire);
    l.quantiteComptee = lireNombre(donnees, QStringLiteral("quantite_comptee"), Nombre(0), quoiInventaire);
    return l;
}

Carte AppLotCompte::versFirestore() const
{
    // Milliseconds since the epoch do not depend on the time zone, so a lot written on one machine
    // and read on another keeps the same instant. The keys must match those of depuisFirestore.
    return Carte{
        {QStringLiteral("num_lot"), texteOuNul(numLot)},
        {QStringLiteral("date_expiration"),
         dateExpiration ? Valeur(dateExpiration->toMSecsSinceEpoch()) : Valeur()},
        {QStringLiteral("quantite_theorique"), quantiteTheorique.versValeur()},
        {QStringLiteral("quantite_comptee"), quantiteComptee.versValeur()},
    };
}

AppLigneInventaire AppLigneInventaire::depuisFirestore(const Carte& donnees)
{
    AppLigneInventaire l;
    l.articleId = lireTexte(donnees, QStringLiteral("article_id"), {}, quoiInventaire);
    l.nomArticle = lireTexte(donnees, QStringLiteral("nom_article"), {}, quoiInventaire);
    l.quantiteTheorique =
        lireNombre(donnees, QStringLiteral("quantite_theorique"), Nombre(0), quoiInventaire);
    // None means not counted yet, whereas 0 is a real count that found nothing; a default of 0
    // would merge the two.
    l.quantiteComptee = lireNombreOptionnel(donnees, QStringLiteral("quantite_comptee"), quoiInventaire);
    l.ecart = lireNombreOptionnel(donnees, QStringLiteral("ecart"), quoiInventaire);
    l.ecartValoriseEnc = lireNombreOptionnel(donnees, QStringLiteral("ecart_valorise_enc"), quoiInventaire);
    // An absent or null key leaves lotsComptes none, but an empty list gives a list that is
    // present and empty. versFirestore keeps the difference: it omits the key in the first case
    // and writes an empty list in the second.
    if (donnees.contient(QStringLiteral("lots_comptes")) &&
        !donnees.valeur(QStringLiteral("lots_comptes")).estNul()) {
        QList<AppLotCompte> lots;
        for (const Carte& lot : lireListeCartes(donnees, QStringLiteral("lots_comptes"), quoiInventaire))
            lots.append(AppLotCompte::depuisFirestore(lot));
        l.lotsComptes = std::move(lots);
    }
    return l;
}

Carte AppLigneInventaire::versFirestore() const
{
    // The gaps are written as they stand, not recomputed from the quantities, so whoever changes
    // quantiteComptee must update ecart and ecartValoriseEnc before writing.
    Carte c{
        {QStringLiteral("article_id"), articleId},
        {QStringLiteral("nom_article"), nomArticle},
        {QStringLiteral("quantite_theorique"), quantiteTheorique.versValeur()},
        {QStringLiteral("quantite_comptee"), nombreOuNul(quantiteComptee)},
        {QStringLiteral("ecart"), nombreOuNul(ecart)},
        {QStringLiteral("ecart_valorise_enc"), nombreOuNul(ecartValoriseEnc)},
    };
    // Tests presence, not size. The key is added after the others because an initialiser list
    // could not leave it out.
    if (lotsComptes) {
        Liste lots;
        for (const AppLotCompte& lot : *lotsComptes)
            lots.push_back(lot.versFirestore());
        c.inserer(QStringLiteral("lots_comptes"), std::move(lots));
    }
    return c;
}

AppInventaire AppInventaire::depuisFirestore(const QString& id, const Carte& donnees)
{
    AppInventaire i;
    i.id = id;
    i.type = lireTexte(donnees, QStringLiteral("type"), QStringLiteral("sporadique"), quoiInventaire);
    // The helper gives a pointer, null when there is no filter; the map is copied so that the
    // inventory owns its filter.
    if (const Carte* filtre =
            carteOuAucune(donnees.valeur(QStringLiteral("filtre")), QStringLiteral("filtre"), quoiInventaire))
        i.filtre = *filtre;
    i.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("en_cours"), quoiInventaire);
    // Lines keep their stored order, and a line that throws stops the reading of the inventory.
    for (const Carte& ligne : lireListeCartes(donnees, QStringLiteral("lignes"), quoiInventaire))
        i.lignes.append(AppLigneInventaire::depuisFirestore(ligne));
    // Takes the stored total as it is, none when absent; it is not checked against the lines,
    // whose sum comes from totalEcartValorise.
    i.totalEcartValoriseEnc =
        lireNombreOptionnel(donnees, QStringLiteral("total_ecart_valorise_enc"), quoiInventaire);
    i.dateCreation = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_creation"), quoiInventaire);
    i.dateValidation = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_validation"), quoiInventaire);
    i.auteurId = lireTexteOptionnel(donnees, QStringLiteral("auteur_id"), quoiInventaire);
    return i;
}

// Gains and losses offset each other: 1500, none and -400 give 1100. An empty list gives 0, as do
// lines without any value, so the result alone cannot tell whether the gaps were ever valued.
Nombre totalEcartValorise(const QList<AppLigneInventaire>& lignes)
{
    Nombre total(0);
    for (const AppLigneInventaire& l : lignes)
        total += l.ecartValoriseEnc.value_or(Nombre(0));
    return total;
}
