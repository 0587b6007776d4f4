/*
 * Builds a read-only reception from its document, handing each entry of "lignes" to the line's own
 * reader, so that a badly typed value in one line makes the whole read throw.
 */
#include "app/data/models/achats/app_reception.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

AppReception AppReception::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Réception");
    AppReception r;
    r.id = id;
    r.bcId = lireTexte(donnees, QStringLiteral("bc_id"), {}, quoi);
    r.fournisseurId = lireTexte(donnees, QStringLiteral("fournisseur_id"), {}, quoi);
    r.numeroBonLivraisonFournisseur =
        lireTexteOptionnel(donnees, QStringLiteral("numero_bon_livraison_fournisseur"), quoi);
    if (const auto date = lireHorodatageOptionnel(donnees, QStringLiteral("date_reception"), quoi))
        r.dateReception = date->versQDateTimeLocale();
    // The fallback is the same constant the struct starts with and new receptions are written
    // with.
    r.statut = lireTexte(donnees, QStringLiteral("statut"), partielle, quoi);
    // Lines keep their stored order; a missing list leaves none.
    for (const Carte& ligne : lireListeCartes(donnees, QStringLiteral("lignes"), quoi))
        r.lignes.append(AppLigneReception::depuisFirestore(ligne));
    r.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    return r;
}
