/*
 * Follows the sync conflicts of a shop and closes them with one of two decisions. Both decisions
 * build the same closing fields; keeping the local version also writes to the document in dispute.
 * Since closing changes statut, a resolved conflict leaves the unresolved stream without further
 * work by the caller.
 */
#include "app/data/repositories/shell/conflit_sync_repository.h"

#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/base_documents.h"

namespace
{

const QString statutNonResolu = QStringLiteral("non_resolu");

RefCollection collectionConflits(BaseDocuments& base, const QString& boutiqueId)
{
    return base.collection(QStringLiteral("boutiques/%1/conflits_sync").arg(boutiqueId));
}

// Both resolutions go through here, so they differ only in the decision text. The time is set by
// the server, which keeps it independent of the device's clock.
Carte champsResolution(const QString& uid, const QString& decision)
{
    Carte champs;
    champs.inserer(QStringLiteral("statut"), QStringLiteral("resolu"));
    champs.inserer(QStringLiteral("resolu_par"), uid);
    champs.inserer(QStringLiteral("resolu_le"), Sentinelle::heureServeur());
    champs.inserer(QStringLiteral("decision"), decision);
    return champs;
}

} // namespace

ConflitSyncRepository::ConflitSyncRepository(BaseDocuments& base)
    : m_base(base)
{
}

Flux<QList<AppConflitSync>> ConflitSyncRepository::ecouterConflitsNonResolus(const QString& boutiqueId) const
{
    const RequeteCloud requete =
        RequeteCloud(collectionConflits(m_base, boutiqueId))
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, statutNonResolu);
    return convertirFlux(m_base.ecouter(requete), [](const InstantaneRequete& instantane) {
        QList<AppConflitSync> conflits;
        for (const InstantaneDocument& document : instantane.documents)
            conflits.append(AppConflitSync::depuisFirestore(document.id(), document.donnees()));
        return conflits;
    });
}

Flux<std::optional<AppConflitSync>>
ConflitSyncRepository::ecouterConflitPourDocument(const QString& boutiqueId, const QString& documentId) const
{
    // The query has no sort and does not look at statut. If a document has several conflicts, the
    // backend's order decides which one is given, and it may already be resolved.
    const RequeteCloud requete =
        RequeteCloud(collectionConflits(m_base, boutiqueId))
            .filtrer(QStringLiteral("document_id"), OperateurFiltre::Egal, documentId)
            .limiter(1);
    return convertirFlux(m_base.ecouter(requete),
                         [](const InstantaneRequete& instantane) -> std::optional<AppConflitSync> {
                             // Tested before front(), which is undefined on an empty list.
                             if (instantane.documents.empty())
                                 return std::nullopt;
                             const InstantaneDocument& premier = instantane.documents.front();
                             return AppConflitSync::depuisFirestore(premier.id(), premier.donnees());
                         });
}

QCoro::Task<>
ConflitSyncRepository::garderVersionServeur(QString uid, QString boutiqueId, AppConflitSync conflit) const
{
    // Only the conflict's own record is updated; the disputed document is not touched.
    const RefDocument document = collectionConflits(m_base, boutiqueId).document(conflit.id);
    co_await m_base.mettreAJour(document, champsResolution(uid, QStringLiteral("version_serveur")));
}

QCoro::Task<>
ConflitSyncRepository::garderVersionLocale(QString uid, QString boutiqueId, AppConflitSync conflit) const
{
    Carte version = conflit.versionLocaleTentee;
    ajouterChampsAudit(version, uid);
    // With shop "b1", collection "produits" and document "p7" the target is
    // boutiques/b1/produits/p7. The three values are replaced in a single pass, so a "%2" inside
    // one of them is not expanded again.
    const RefDocument cible = m_base.document(
        QStringLiteral("boutiques/%1/%2/%3").arg(boutiqueId, conflit.collectionCible, conflit.documentId));
    const RefDocument document = collectionConflits(m_base, boutiqueId).document(conflit.id);
    LotEcritures lot = m_base.lot();
    // An update fails on a missing document. If the target has been deleted, the batch fails as a
    // whole and the conflict stays open.
    lot.mettreAJour(cible, std::move(version));
    lot.mettreAJour(document, champsResolution(uid, QStringLiteral("version_locale")));
    co_await lot.valider();
}

const Provider<std::shared_ptr<ConflitSyncRepository>> conflitSyncRepositoryProvider =
    provider(QStringLiteral("conflitSyncRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<ConflitSyncRepository>(*ref.watch(firestoreProvider)); });

// The shop id is the family's key, so each shop has its own stream.
const Famille<ProviderFlux<QList<AppConflitSync>>, QString> conflitsNonResolusProvider = familleFlux<QString>(
    QStringLiteral("conflitsNonResolusProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(conflitSyncRepositoryProvider)->ecouterConflitsNonResolus(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});
