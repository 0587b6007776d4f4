/*
 * Streams the dealer applications for follow-up and marks one as handled, all in a single
 * top-level collection shared by every shop.
 */
#include "app/data/repositories/recrutement/candidatures_dealer_repository.h"

#include "app/data/repositories/ecoute_collection.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/requete_cloud.h"

namespace
{
const QString collection = QStringLiteral("candidatures_dealer");
} // namespace

CandidaturesDealerRepository::CandidaturesDealerRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<QList<AppCandidatureDealer>> CandidaturesDealerRepository::ecouterCandidatures() const
{
    // The true asks for descending order. Sorting on date_creation is also what leaves out
    // applications without that field, since the backend skips documents lacking the sort key.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(collection)).trierPar(QStringLiteral("date_creation"), true);
    return ecouterRequeteLisible<AppCandidatureDealer>(m_documents, requete, collection,
                                                       &AppCandidatureDealer::depuisFirestore);
}

QCoro::Task<> CandidaturesDealerRepository::marquerTraitee(QString id)
{
    // An update, not a full write: the applicant's other fields stay as they are.
    QCoro::Task<> ecriture =
        m_documents.mettreAJour(m_documents.collection(collection).document(id),
                                Carte{{QStringLiteral("statut"), QStringLiteral("traitee")}});
    co_await std::move(ecriture);
}
