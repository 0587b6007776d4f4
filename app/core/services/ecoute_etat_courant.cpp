#include "app/core/services/ecoute_etat_courant.h"

#include "app/core/services/contexte_calcul_finance.h"
#include "platform/cloud/base_documents.h"

EcouteEtatCourant::EcouteEtatCourant(BaseDocuments& documents, const QString& boutiqueId)
    : m_boutiqueId(boutiqueId)
{
    // Only held: the kit keeps the results. An error ends the listener, which leaves the reads to the
    // backend.
    for (const QString& nom : {QStringLiteral("charges"), QStringLiteral("stocks"), QStringLiteral("clients"),
                               QStringLiteral("fournisseurs")})
        m_ecoutes.push_back(documents.ecouter(ContexteCalculFinance::requeteCollection(boutiqueId, nom))
                                .ecouter([](const InstantaneRequete&) {}, [](std::exception_ptr) {}));
    m_ecoutes.push_back(documents.ecouter(ContexteCalculFinance::requeteArticlesPhysiques(boutiqueId))
                            .ecouter([](const InstantaneRequete&) {}, [](std::exception_ptr) {}));
    m_ecoutes.push_back(documents.ecouter(documents.document(QStringLiteral("boutiques/") + boutiqueId))
                            .ecouter([](const InstantaneDocument&) {}, [](std::exception_ptr) {}));
}
