#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QString>

#include "platform/state/abonnement.h"

class AppDatabase;
class ArticleRepository;
class BaseDocuments;
class CatalogRepository;
class EmplacementRepository;
class FournisseurRepository;

// Keeps seven cache tables equal to the active shop's collections: articles, emplacements,
// fournisseurs, categories, unites, clients and stocks. Each snapshot of a collection rewrites its
// documents' rows and deletes the shop's rows that left it, except a "LOCAL-" row whose creation still
// waits in the queue. The snapshots of one collection are applied one at a time, in order, a later one
// replacing one that has not started yet. The mirror never writes to the backend.
class FirestoreSyncService final
{
public:
    FirestoreSyncService(std::shared_ptr<AppDatabase> database,
                         std::shared_ptr<ArticleRepository> articles,
                         std::shared_ptr<EmplacementRepository> emplacements,
                         std::shared_ptr<FournisseurRepository> fournisseurs,
                         std::shared_ptr<CatalogRepository> catalogue,
                         BaseDocuments& documents);
    ~FirestoreSyncService();
    FirestoreSyncService(const FirestoreSyncService&) = delete;
    FirestoreSyncService& operator=(const FirestoreSyncService&) = delete;

    // Starts the mirror of the shop, or keeps it when it runs already; the listeners of another shop
    // are cancelled first. Returns at once.
    void demarrerToutesLesSync(const QString& boutiqueId);
    // Cancels the listeners; a snapshot being applied goes on to its end for its own shop.
    void arreter();
    const std::optional<QString>& boutiqueSynchronisee() const { return m_boutiqueId; }

private:
    void annulerAbonnements();

    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<ArticleRepository> m_articles;
    std::shared_ptr<EmplacementRepository> m_emplacements;
    std::shared_ptr<FournisseurRepository> m_fournisseurs;
    std::shared_ptr<CatalogRepository> m_catalogue;
    BaseDocuments& m_documents;
    std::optional<QString> m_boutiqueId;
    // articles, emplacements, fournisseurs, categories, unites, clients, stocks
    std::array<Abonnement, 7> m_abonnements;
};
