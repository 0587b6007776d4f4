/*
 * Turns the employee documents of a shop into live streams of AppEmploye, either the whole
 * collection or a single record. Both streams listen under the path built by cheminEmployes and
 * convert through AppEmploye::depuisFirestore.
 */
#include "app/data/repositories/employe_repository.h"

#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/flux_conversion.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/base_documents.h"

namespace
{

// For the shop "b1" this gives "boutiques/b1/employes"; both listeners share it so that they stay
// on the same collection.
QString cheminEmployes(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/employes").arg(boutiqueId);
}

} // namespace

EmployeRepository::EmployeRepository(BaseDocuments& base)
    : m_base(base)
{
}

Flux<QList<AppEmploye>> EmployeRepository::ecouterEmployesDeBoutique(const QString& boutiqueId) const
{
    return ecouterCollectionLisible<AppEmploye>(m_base, cheminEmployes(boutiqueId),
                                                &AppEmploye::depuisFirestore);
}

Flux<std::optional<AppEmploye>> EmployeRepository::ecouterEmploye(const QString& boutiqueId,
                                                                  const QString& uid) const
{
    const RefDocument document = m_base.collection(cheminEmployes(boutiqueId)).document(uid);
    return convertirChaqueValeur(m_base.ecouter(document),
                                 [](const InstantaneDocument& d) -> std::optional<AppEmploye> {
                                     // Tested before the conversion: a missing document is a
                                     // normal value here, not an unreadable record, so it must not
                                     // reach depuisFirestore.
                                     if (!d.existe())
                                         return std::nullopt;
                                     return AppEmploye::depuisFirestore(d.id(), d.donnees());
                                 });
}

// Watches firestoreProvider, so the repository is tied to the database which that provider
// supplies.
const Provider<std::shared_ptr<EmployeRepository>> employeRepositoryProvider =
    provider(QStringLiteral("employeRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<EmployeRepository>(*ref.watch(firestoreProvider)); });
