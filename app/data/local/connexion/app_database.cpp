/*
 * Ties together the worker that runs the SQLite statements, the access objects that send them, the
 * clock and the reader of the current user. The constructor only hands the worker a function that
 * opens and prepares the connection. The access objects then share that worker, so their
 * statements go through the same connection.
 */
#include "app/data/local/connexion/app_database.h"

#include "app/data/local/connexion/schema_cache.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/categories_dao.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/local/daos/emplacements_dao.h"
#include "app/data/local/daos/fournisseurs_dao.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/local/daos/rdv_dao.h"
#include "app/data/local/daos/stocks_dao.h"
#include "app/data/local/daos/unites_dao.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/system/horloge.h"

// The worker is declared first in the class, so it exists before the access objects that refer to
// it and is destroyed after them. OperationsEnAttenteDao receives the database itself while it is
// still being built, so its constructor must not use members that come later, such as m_rdv.
AppDatabase::AppDatabase(TravailleurSqlite::Ouverture connexion, const Horloge& horloge)
    : m_travailleur(std::make_unique<TravailleurSqlite>([connexion = std::move(connexion)]() {
        ConnexionSqlite c = connexion();
        // The schema comes first: the marking on the next line needs the queue table, which a new
        // or version-1 file does not have yet.
        mettreSchemaAJour(c);
        OperationsEnAttenteDao::marquerOperationsInterrompues(c);
        return c;
    }))
    , m_horloge(horloge)
    , m_articles(std::make_unique<ArticlesDao>(*m_travailleur))
    , m_stocks(std::make_unique<StocksDao>(*m_travailleur))
    , m_emplacements(std::make_unique<EmplacementsDao>(*m_travailleur))
    , m_fournisseurs(std::make_unique<FournisseursDao>(*m_travailleur))
    , m_clients(std::make_unique<ClientsDao>(*m_travailleur))
    , m_categories(std::make_unique<CategoriesDao>(*m_travailleur))
    , m_unites(std::make_unique<UnitesDao>(*m_travailleur))
    , m_operations(std::make_unique<OperationsEnAttenteDao>(*this))
    , m_rdv(std::make_unique<RdvDao>(*m_travailleur))
{
}

// Defined here, where the access object types are complete, as unique_ptr needs in order to delete
// them.
AppDatabase::~AppDatabase() = default;

std::optional<QString> AppDatabase::lireUidCourant() const
{
    // Calling an empty std::function would throw, so an unset reader gives none.
    return m_lireUidCourant ? m_lireUidCourant() : std::nullopt;
}

QDateTime AppDatabase::maintenant() const
{
    return m_horloge.maintenantDateTime();
}

QCoro::Task<> AppDatabase::transaction(const std::function<void()>& corps)
{
    return m_travailleur->transaction(corps);
}

void AppDatabase::fermer()
{
    m_travailleur->fermer();
}
