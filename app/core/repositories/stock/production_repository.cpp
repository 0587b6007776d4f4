/*
 * Creates, closes and watches the production runs of a shop. A creation adds a complete document
 * directly to the shop's collection, whereas a closing only sends the quantities and ids to a
 * server function and writes nothing here. The two streams convert database snapshots into
 * AppProduction, for one run or for the whole collection. Every database path goes through the
 * same helper, so reads and creations address the same collection.
 */
#include "app/core/repositories/stock/production_repository.h"

#include "app/core/services/appel_fonction_serveur.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/models/commun/ecriture_champs.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "platform/cloud/base_documents.h"

namespace
{
QString cheminProductions(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/productions").arg(boutiqueId);
}
} // namespace

ProductionRepository::ProductionRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

QCoro::Task<QString> ProductionRepository::creerProduction(QString articleId,
                                                           QString auteurUid,
                                                           QString boutiqueId,
                                                           std::optional<QString> notes,
                                                           std::optional<Nombre> quantitePrevue,
                                                           QString reference)
{
    // Every field of a new run is written from the start: what is not known yet, such as the
    // produced quantity, the end date or the stock movement, is an explicit null and not an absent
    // field. A planned quantity or notes left out by the caller are stored as null too.
    Carte champs{
        {QStringLiteral("reference"), reference},
        {QStringLiteral("article_id"), articleId},
        {QStringLiteral("quantite_prevue"), quantitePrevue ? quantitePrevue->versValeur() : Valeur()},
        {QStringLiteral("quantite_produite"), Valeur()},
        {QStringLiteral("statut"), QStringLiteral("en_cours")},
        {QStringLiteral("prix_revient_calcule_enc"), Valeur()},
        {QStringLiteral("total_depenses_enc"), 0},
        {QStringLiteral("date_debut"), Sentinelle::heureServeur()},
        {QStringLiteral("date_fin"), Valeur()},
        {QStringLiteral("mouvement_stock_id"), Valeur()},
        {QStringLiteral("notes"), texteOuNul(notes)},
        {QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu()},
        {QStringLiteral("auteur_id"), auteurUid},
        {QStringLiteral("modif_timestamp"), Sentinelle::heureServeur()},
    };
    QCoro::Task<RefDocument> ajout =
        m_documents.ajouter(m_documents.collection(cheminProductions(boutiqueId)), std::move(champs));
    const RefDocument cree = co_await std::move(ajout);
    // The add chooses the document's id, so it is known only once the add has completed.
    co_return cree.id();
}

// The answer is awaited but not read: a normal return means the call succeeded, and a refusal
// leaves through the co_await. The caller sees the closed run through the streams, not through
// this method.
QCoro::Task<> ProductionRepository::cloturerProduction(QString boutiqueId,
                                                       QString emplacementId,
                                                       QString productionId,
                                                       Nombre quantiteProduite)
{
    Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId},
                    {QStringLiteral("productionId"), productionId},
                    {QStringLiteral("quantiteProduite"), quantiteProduite.versValeur()},
                    {QStringLiteral("emplacementId"), emplacementId},
                    {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()}};
    QCoro::Task<Carte> appel =
        AppelFonctionServeur::appeler(QStringLiteral("cloturerProduction"), std::move(arguments));
    co_await std::move(appel);
}

Flux<std::optional<AppProduction>>
ProductionRepository::ecouterProductionUnique(const QString& boutiqueId, const QString& productionId) const
{
    const RefDocument document = m_documents.collection(cheminProductions(boutiqueId)).document(productionId);
    return convertirFlux(m_documents.ecouter(document), [](const InstantaneDocument& instantane) {
        // Existence is tested before the conversion, so a missing document becomes an empty
        // optional in the stream instead of a run built from no data.
        return instantane.existe() ? std::optional<AppProduction>(AppProduction::depuisFirestore(
                                         instantane.id(), instantane.donnees()))
                                   : std::nullopt;
    });
}

// No filter, sort or limit is applied: each event carries the whole collection, closed runs
// included.
Flux<QList<AppProduction>> ProductionRepository::ecouterProductions(const QString& boutiqueId) const
{
    return ecouterCollection<AppProduction>(m_documents, cheminProductions(boutiqueId),
                                            AppProduction::depuisFirestore);
}
