#pragma once

// The local cache: one SQLite file on a worker thread of its own, its nine tables and their access
// objects. The connection opens at the first statement (every statement waits for it), brings the
// schema to the current version and marks the queue rows whose sending was interrupted.
//
// Ownership: the database owns its worker and its access objects; they live as long as it does.

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include "platform/sqlite/travailleur_sqlite.h"

class ArticlesDao;
class Horloge;
class CategoriesDao;
class ClientsDao;
class EmplacementsDao;
class FournisseursDao;
class OperationsEnAttenteDao;
class RdvDao;
class StocksDao;
class UnitesDao;

class AppDatabase final
{
public:
    static constexpr int schemaVersion = 6;

    // The uid of the user signed in now, or none.
    using LecteurUid = std::function<std::optional<QString>()>;

    // connexion opens the file (ouvrirConnexion() for the application's own); horloge gives "now" and
    // must outlive the database.
    AppDatabase(TravailleurSqlite::Ouverture connexion, const Horloge& horloge);
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    ArticlesDao& articlesDao() const { return *m_articles; }
    StocksDao& stocksDao() const { return *m_stocks; }
    EmplacementsDao& emplacementsDao() const { return *m_emplacements; }
    FournisseursDao& fournisseursDao() const { return *m_fournisseurs; }
    ClientsDao& clientsDao() const { return *m_clients; }
    CategoriesDao& categoriesDao() const { return *m_categories; }
    UnitesDao& unitesDao() const { return *m_unites; }
    OperationsEnAttenteDao& operationsEnAttenteDao() const { return *m_operations; }
    RdvDao& rdvDao() const { return *m_rdv; }

    // Evaluated at each use, never stored; none until set.
    void definirLireUidCourant(LecteurUid lecteur) { m_lireUidCourant = std::move(lecteur); }
    std::optional<QString> lireUidCourant() const;
    QDateTime maintenant() const;

    // The statements that corps sends through the access objects run in one transaction: all or none.
    QCoro::Task<> transaction(const std::function<void()>& corps);
    // Closes the file after the statements already sent; later statements fail.
    void fermer();

    TravailleurSqlite& travailleur() const { return *m_travailleur; }

private:
    std::unique_ptr<TravailleurSqlite> m_travailleur;
    const Horloge& m_horloge;
    LecteurUid m_lireUidCourant;
    std::unique_ptr<ArticlesDao> m_articles;
    std::unique_ptr<StocksDao> m_stocks;
    std::unique_ptr<EmplacementsDao> m_emplacements;
    std::unique_ptr<FournisseursDao> m_fournisseurs;
    std::unique_ptr<ClientsDao> m_clients;
    std::unique_ptr<CategoriesDao> m_categories;
    std::unique_ptr<UnitesDao> m_unites;
    std::unique_ptr<OperationsEnAttenteDao> m_operations;
    std::unique_ptr<RdvDao> m_rdv;
};
