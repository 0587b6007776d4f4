/*
 * Supplies the shared sales-document list with the client orders of a shop. The base class
 * receives the texts, permission names and routes, then obtains its rows through ecouter, which
 * turns each list of orders emitted by the repository into summaries.
 */
#include "app/presentation/screens/ventes/bons_commande_clients_list_screen.h"

#include "app/core/providers/marquage_sources_vente_providers.h"
#include "app/core/repositories/ventes/bon_commande_client_repository.h"
#include "platform/state/conteneur.h"

BonsCommandeClientsListScreen::BonsCommandeClientsListScreen(Conteneur& conteneur, QWidget* parent)
    : ListeDocumentsVente(conteneur,
                          {QStringLiteral("Bons de commande client"), QStringLiteral("creer_bc_client"),
                           QStringLiteral("voir_bc_client_tous_employes"),
                           QStringLiteral("Rechercher (numéro, client, date)..."),
                           QStringLiteral("Aucun bon de commande."),
                           QStringLiteral("/bons-commande-clients/"),
                           QStringLiteral("/bons-commande-clients/nouveau"), QStringLiteral("caisse")},
                          parent)
{
    setObjectName(QStringLiteral("bonsCommandeClientsListScreen"));
    // Called from this body because the override of ecouter is in place by now; a virtual call
    // made during the base constructor would not reach it.
    demarrer();
}

BonsCommandeClientsListScreen::~BonsCommandeClientsListScreen() = default;

Flux<QList<ResumeDocumentVente>> BonsCommandeClientsListScreen::ecouter(const QString& boutiqueId) const
{
    return conteneur()
        .lire(bonCommandeClientRepositoryProvider)
        ->ecouterBonsCommandeClients(boutiqueId)
        .map([](const QList<AppBonCommandeClient>& liste) {
            QList<ResumeDocumentVente> resumes;
            // One summary per order, in the order received: no filtering or sorting happens here.
            for (const AppBonCommandeClient& bc : liste)
                resumes.append({bc.id, bc.numeroBcClient, bc.clientId, bc.auteurId, bc.dateCreation,
                                presentationStatutBcClient(bc.statut), bc.totalTtc});
            return resumes;
        });
}
