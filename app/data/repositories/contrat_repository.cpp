/*
 * Streams one client's contracts through a filtered query, each document converted by AppContrat's
 * own reader.
 */
#include "app/data/repositories/contrat_repository.h"

#include "app/data/repositories/ecoute_collection.h"
#include "platform/cloud/requete_cloud.h"

ContratRepository::ContratRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<QList<AppContrat>> ContratRepository::ecouterContratsDuClient(const QString& boutiqueId,
                                                                   const QString& clientId) const
{
    // The path fixes the shop and the filter the client, so another shop's contracts never match,
    // even under an equal client id.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(QStringLiteral("boutiques/%1/contrats").arg(boutiqueId)))
            .filtrer(QStringLiteral("client_id"), OperateurFiltre::Egal, Valeur(clientId));
    return ecouterRequete<AppContrat>(m_documents, requete, &AppContrat::depuisFirestore);
}
