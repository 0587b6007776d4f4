/*
 * Turns one map entry into a shop and client id pair, letting an ErreurValeur from the readers
 * reach the caller.
 */
#include "app/data/models/clients/app_fiche_client_liee.h"

#include "app/domain/entities/lecture_champs.h"

AppFicheClientLiee AppFicheClientLiee::depuisMap(const Carte& entree)
{
    const QString quoi = QStringLiteral("Fiche client liée");
    return AppFicheClientLiee{lireTexte(entree, QStringLiteral("boutique_id"), {}, quoi),
                              lireTexte(entree, QStringLiteral("client_id"), {}, quoi)};
}
