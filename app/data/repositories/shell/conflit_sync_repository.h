#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/boutique/app_conflit_sync.h"
#include "platform/state/conteneur.h"

class BaseDocuments;

// The shops' sync conflicts (boutiques/{id}/conflits_sync) and their resolution. A document that
// cannot be read as an AppConflitSync ends the stream that carries it. The database must outlive it.
class ConflitSyncRepository final
{
public:
    explicit ConflitSyncRepository(BaseDocuments& base);

    // The conflicts whose statut is "non_resolu", in the backend's order.
    Flux<QList<AppConflitSync>> ecouterConflitsNonResolus(const QString& boutiqueId) const;
    // The first conflict of the document (any state), none when there is none.
    Flux<std::optional<AppConflitSync>> ecouterConflitPourDocument(const QString& boutiqueId,
                                                                   const QString& documentId) const;
    // Closes the conflict; the document stays as the server holds it.
    QCoro::Task<> garderVersionServeur(QString uid, QString boutiqueId, AppConflitSync conflit) const;
    // Writes the set-aside version over the document (with the audit fields) and closes the conflict,
    // in one batch: both or neither.
    QCoro::Task<> garderVersionLocale(QString uid, QString boutiqueId, AppConflitSync conflit) const;

private:
    BaseDocuments& m_base;
};

extern const Provider<std::shared_ptr<ConflitSyncRepository>> conflitSyncRepositoryProvider;
// The unresolved conflicts of a shop, released when unwatched.
extern const Famille<ProviderFlux<QList<AppConflitSync>>, QString> conflitsNonResolusProvider;
