/*
 * Converts one received article between its struct and its stored map, in both directions. The
 * written map is also the starting point for the queued form of a reception, which then replaces
 * the expiry in it, so a change to the keys here affects both the online and the offline format.
 */
#include "app/data/models/achats/app_ligne_reception.h"

#include "app/data/models/commun/ecriture_champs.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

AppLigneReception AppLigneReception::depuisFirestore(const Carte& donnees)
{
    const QString quoi = QStringLiteral("Ligne de réception");
    AppLigneReception l;
    l.articleId = lireTexte(donnees, QStringLiteral("article_id"), {}, quoi);
    l.quantiteRecue = lireNombre(donnees, QStringLiteral("quantite_recue"), Nombre(0), quoi);
    l.prixAchatReelEnc = lireNombre(donnees, QStringLiteral("prix_achat_reel_enc"), Nombre(0), quoi);
    l.chargesDirectesTotalesEnc =
        lireNombreOptionnel(donnees, QStringLiteral("charges_directes_totales_enc"), quoi);
    l.chargesLiees = lireListeTextes(donnees, QStringLiteral("charges_liees"), quoi);
    l.numLot = lireTexteOptionnel(donnees, QStringLiteral("num_lot"), quoi);
    // Without an expiry the field stays empty; with one, the stored instant is converted to the
    // device's local time.
    if (const auto date = lireHorodatageOptionnel(donnees, QStringLiteral("date_expiration"), quoi))
        l.dateExpiration = date->versQDateTimeLocale();
    l.numSerie = lireTexteOptionnel(donnees, QStringLiteral("num_serie"), quoi);
    l.emplacementId = lireTexte(donnees, QStringLiteral("emplacement_id"), {}, quoi);
    return l;
}

Carte AppLigneReception::versFirestore() const
{
    // The ids are wrapped one by one because a Carte takes a Liste of Valeur, not a QStringList.
    // No charges gives an empty list, not null.
    Liste charges;
    for (const QString& id : chargesLiees)
        charges.emplace_back(id);
    Carte donnees;
    donnees.inserer(QStringLiteral("article_id"), articleId);
    donnees.inserer(QStringLiteral("quantite_recue"), quantiteRecue.versValeur());
    donnees.inserer(QStringLiteral("prix_achat_reel_enc"), prixAchatReelEnc.versValeur());
    donnees.inserer(QStringLiteral("charges_directes_totales_enc"), nombreOuNul(chargesDirectesTotalesEnc));
    donnees.inserer(QStringLiteral("charges_liees"), Valeur(std::move(charges)));
    donnees.inserer(QStringLiteral("num_lot"), texteNettoyeOuNul(numLot));
    // The key is written even without an expiry, with a null value. Both branches are spelled as
    // Valeur so that the conditional has a single type.
    donnees.inserer(QStringLiteral("date_expiration"),
                    dateExpiration ? Valeur(Horodatage::depuisQDateTime(*dateExpiration)) : Valeur());
    donnees.inserer(QStringLiteral("num_serie"), texteNettoyeOuNul(numSerie));
    donnees.inserer(QStringLiteral("emplacement_id"), emplacementId);
    return donnees;
}
