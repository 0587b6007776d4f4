/*
 * Decides from the same four inputs whether the client choice is shown and whether the sale is
 * refused. Whenever erreurClientMasque refuses, choixClientVisible returns true, so keep the two
 * conditions in step.
 */
#include "app/core/utils/ventes/regles_client_vente.h"

bool choixClientVisible(bool paiementAvoirSaisi,
                        bool afficherChoixClient,
                        Nombre soldeRestant,
                        bool vraiClientRattache)
{
    return afficherChoixClient || vraiClientRattache || soldeRestant > Nombre(0) || paiementAvoirSaisi;
}

std::optional<QString> erreurClientMasque(bool paiementAvoirSaisi,
                                          bool afficherChoixClient,
                                          Nombre soldeRestant,
                                          bool vraiClientRattache)
{
    // With both client flags false, a balance of 500 is refused, while a balance of 0 passes
    // unless a credit note is entered.
    if (afficherChoixClient || vraiClientRattache || (soldeRestant <= Nombre(0) && !paiementAvoirSaisi))
        return std::nullopt;
    return QStringLiteral(
        "Choisissez le client concerné pour enregistrer un crédit ou utiliser un avoir (la vente "
        "ne peut pas être faite au nom de « Client divers »).");
}
