/*
 * Adds service jobs under a shop and streams them back as a live list. Both methods take their
 * path from the same helper, so a created job lands in the collection being listened to. Creation
 * needs the backend: it has no local cache or queue to fall back on.
 */
#include "app/data/repositories/prestation_repository.h"

#include "app/data/local/appareil_id_service.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/base_documents.h"

namespace
{

QString cheminPrestations(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/prestations").arg(boutiqueId);
}

} // namespace

PrestationRepository::PrestationRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

QCoro::Task<QString> PrestationRepository::creerPrestation(QString auteurId,
                                                           QString boutiqueId,
                                                           qint64 ligneVenteId,
                                                           QString venteId) const
{
    // One marker serves both date_debut and modif_timestamp: the server fills them in the same
    // write, and the device's clock plays no part.
    const Valeur heureServeur(Sentinelle::heureServeur());
    // date_fin and notes are written as explicit nulls and the expense total as 0, so a new job
    // has these fields from the start.
    QCoro::Task<RefDocument> ajout =
        m_documents.ajouter(m_documents.collection(cheminPrestations(boutiqueId)),
                            Carte{{QStringLiteral("vente_id"), venteId},
                                  {QStringLiteral("ligne_vente_id"), ligneVenteId},
                                  {QStringLiteral("statut"), QStringLiteral("en_cours")},
                                  {QStringLiteral("total_depenses_enc"), 0},
                                  {QStringLiteral("date_debut"), heureServeur},
                                  {QStringLiteral("date_fin"), Valeur(nullptr)},
                                  {QStringLiteral("notes"), Valeur(nullptr)},
                                  {QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu()},
                                  {QStringLiteral("auteur_id"), auteurId},
                                  {QStringLiteral("modif_timestamp"), heureServeur}});
    // The id is read from the reference the backend returns, hence after the write has succeeded;
    // a failure is raised here and no id is given.
    const RefDocument cree = co_await std::move(ajout);
    co_return cree.id();
}

Flux<QList<AppPrestation>> PrestationRepository::ecouterPrestations(const QString& boutiqueId) const
{
    return ecouterCollection<AppPrestation>(m_documents, cheminPrestations(boutiqueId),
                                            &AppPrestation::depuisFirestore);
}

// The client is watched, so a new client leads to a new repository; the repository itself keeps a
// bare reference to it.
const Provider<std::shared_ptr<PrestationRepository>> prestationRepositoryProvider =
    provider(QStringLiteral("prestationRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<PrestationRepository>(*ref.watch(firestoreProvider)); });
