#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "platform/state/abonnement.h"

class AppDatabase;
class BaseDocuments;

// Keeps seven cache tables equal to the active shop's collections: articles, emplacements,
// fournisseurs, categories, unites, clients and stocks. Each snapshot of a collection rewrites its
// documents' rows in one batch and deletes the shop's rows that left it, except a row whose creation
// still waits in the queue (whatever the form of its id). A document that cannot be read is logged and
// its row left as it was; the other documents are written. The snapshots of one collection are applied one at
// a time, in order, a later one replacing one that has not started yet. The mirror never writes to the
// backend.
class FirestoreSyncService final
{
public:
    FirestoreSyncService(std::shared_ptr<AppDatabase> database, BaseDocuments& documents);
    ~FirestoreSyncService();
    FirestoreSyncService(const FirestoreSyncService&) = delete;
    FirestoreSyncService& operator=(const FirestoreSyncService&) = delete;

    // Starts the mirror of the shop, or keeps it when it runs already; the listeners of another shop
    // are cancelled first. Returns at once.
    void demarrerToutesLesSync(const QString& boutiqueId);
    // Cancels the listeners; a snapshot being applied goes on to its end for its own shop.
    void arreter();
    const std::optional<QString>& boutiqueSynchronisee() const { return m_boutiqueId; }

    // The snapshots waiting for one collection, shared with their application.
    struct FileInstantanes;

private:
    struct Suivi {
        Abonnement abonnement;
        std::shared_ptr<FileInstantanes> file;
    };

    void annulerAbonnements();

    std::shared_ptr<AppDatabase> m_database;
    BaseDocuments& m_documents;
    std::optional<QString> m_boutiqueId;
    // One per mirrored collection while the mirror runs.
    std::vector<Suivi> m_suivis;
};
