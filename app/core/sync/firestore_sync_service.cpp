#include "app/core/sync/firestore_sync_service.h"

#include <functional>
#include <utility>
#include <vector>

#include <QDebug>
#include <QSet>
#include <QStringList>

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/categories_dao.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/local/daos/emplacements_dao.h"
#include "app/data/local/daos/fournisseurs_dao.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/local/daos/stocks_dao.h"
#include "app/data/local/daos/unites_dao.h"
#include "app/data/local/lignes_miroir.h"
#include "app/data/models/achats/app_fournisseur.h"
#include "app/data/models/catalogue/app_article.h"
#include "app/data/models/catalogue/app_catalog_item.h"
#include "app/data/models/stock/app_emplacement.h"
#include "platform/cloud/base_documents.h"
#include "platform/sqlite/acces_table.h"
#include "platform/values/texte_erreur.h"

// One snapshot applied at a time; the latest that arrived meanwhile waits. The application runs
// detached, keeping the database alive: once the listener is cancelled no waiting snapshot starts; once the
// service is gone the one running stops at its next step, so it never reads the database's clock or
// statements after the container that owns them is gone.
struct FirestoreSyncService::FileInstantanes {
    bool enCours = false;
    bool abandonnee = false;
    std::optional<std::vector<InstantaneDocument>> suivant;
};

namespace
{
using Database = std::shared_ptr<AppDatabase>;
using Documents = std::vector<InstantaneDocument>;
using FileInstantanes = FirestoreSyncService::FileInstantanes;

// How one collection of the shop is mirrored into its cache table.
struct TableMiroir {
    QString collection;
    // Upserts the rows of the documents that can be read, in one batch; one that cannot is logged and
    // skipped, its row left as it was.
    std::function<QCoro::Task<>(const Documents&, const QString& boutiqueId)> ecrire;
    std::function<QCoro::Task<QStringList>(const QString& boutiqueId)> cles;
    std::function<QCoro::Task<int>(const QString& cle)> supprimer;
};

void journaliser(const QString& nom, std::exception_ptr erreur)
{
    qDebug().noquote()
        << QStringLiteral("[FirestoreSyncService] Erreur sync %1: %2").arg(nom, texteErreur(erreur));
}

// The row of a document of the shop boutiqueId; throws ErreurValeur when the document cannot be read.
template <typename C>
using LigneDocument =
    C (*)(const QString& id, const Carte& donnees, const QString& boutiqueId, const QDateTime& maintenant);

template <typename Dao, typename D, typename C>
TableMiroir tableMiroir(Database database,
                        QString collection,
                        Dao& (AppDatabase::*dao)() const,
                        QCoro::Task<> (Dao::*upsert)(std::vector<C>) const,
                        QCoro::Task<int> (Dao::*supprimer)(const QString&) const,
                        const DescriptionTable<D, C>& table,
                        QString D::*cle,
                        LigneDocument<C> ligne)
{
    const DescriptionTable<D, C>* t = &table;
    TableMiroir miroir;
    miroir.collection = collection;
    miroir.ecrire =
        [database, collection, dao, upsert, ligne](const Documents& documents, const QString& boutiqueId) {
            const QDateTime maintenant = database->maintenant();
            std::vector<C> lignes;
            lignes.reserve(documents.size());
            for (const InstantaneDocument& d : documents) {
                try {
                    lignes.push_back(ligne(d.id(), d.donnees(), boutiqueId, maintenant));
                } catch (const ErreurValeur& e) {
                    qDebug().noquote()
                        << QStringLiteral("[FirestoreSyncService] Erreur sync %1: document %2 ignoré : %3")
                               .arg(collection, d.id(), e.message());
                }
            }
            return (((*database).*dao)().*upsert)(std::move(lignes));
        };
    miroir.cles = [database, t, cle](const QString& boutiqueId) {
        return database->travailleur().executer<QStringList>([t, cle, boutiqueId](ConnexionSqlite& c) {
            QStringList cles;
            for (const D& l : lireLignes(c, *t, QStringLiteral("boutique_id"), boutiqueId))
                cles.append(l.*cle);
            return cles;
        });
    };
    miroir.supprimer = [database, dao, supprimer](const QString& id) {
        return (((*database).*dao)().*supprimer)(id);
    };
    return miroir;
}

// The seven mirrored collections.
std::vector<TableMiroir> tablesMiroir(const Database& db)
{
    std::vector<TableMiroir> tables;
    tables.push_back(tableMiroir(
        db, QStringLiteral("articles"), &AppDatabase::articlesDao, &ArticlesDao::upsertArticles,
        &ArticlesDao::supprimerArticle, ArticlesTable::description(), &ArticlesTableData::id,
        +[](const QString& id, const Carte& donnees, const QString& b, const QDateTime& maintenant) {
            return ligneArticle(AppArticle::depuisFirestore(id, donnees), b, maintenant);
        }));
    tables.push_back(tableMiroir(
        db, QStringLiteral("emplacements"), &AppDatabase::emplacementsDao,
        &EmplacementsDao::upsertEmplacements, &EmplacementsDao::supprimerEmplacement,
        EmplacementsTable::description(), &EmplacementsTableData::id,
        +[](const QString& id, const Carte& donnees, const QString& b, const QDateTime&) {
            return ligneEmplacement(AppEmplacement::depuisFirestore(id, donnees), b);
        }));
    tables.push_back(tableMiroir(
        db, QStringLiteral("fournisseurs"), &AppDatabase::fournisseursDao,
        &FournisseursDao::upsertFournisseurs, &FournisseursDao::supprimerFournisseur,
        FournisseursTable::description(), &FournisseursTableData::id,
        +[](const QString& id, const Carte& donnees, const QString& b, const QDateTime&) {
            return ligneFournisseur(AppFournisseur::depuisFirestore(id, donnees), b);
        }));
    tables.push_back(tableMiroir(
        db, QStringLiteral("categories"), &AppDatabase::categoriesDao, &CategoriesDao::upsertCategories,
        &CategoriesDao::supprimerCategorie, CategoriesTable::description(), &CategoriesTableData::id,
        +[](const QString& id, const Carte& donnees, const QString& b, const QDateTime&) {
            return ligneCategorie(AppCatalogItem::depuisFirestore(id, donnees), b);
        }));
    tables.push_back(tableMiroir(
        db, QStringLiteral("unites"), &AppDatabase::unitesDao, &UnitesDao::upsertUnites,
        &UnitesDao::supprimerUnite, UnitesTable::description(), &UnitesTableData::id,
        +[](const QString& id, const Carte& donnees, const QString& b, const QDateTime&) {
            return ligneUnite(AppCatalogItem::depuisFirestore(id, donnees), b);
        }));
    tables.push_back(tableMiroir(
        db, QStringLiteral("clients"), &AppDatabase::clientsDao, &ClientsDao::upsertClients,
        &ClientsDao::supprimerClient, ClientsTable::description(), &ClientsTableData::id,
        +[](const QString& id, const Carte& donnees, const QString& b, const QDateTime&) {
            return ligneClient(id, donnees, b);
        }));
    tables.push_back(tableMiroir(
        db, QStringLiteral("stocks"), &AppDatabase::stocksDao, &StocksDao::upsertStocks,
        &StocksDao::supprimerStock, StocksTable::description(), &StocksTableData::articleId,
        +[](const QString& id, const Carte& donnees, const QString& b, const QDateTime&) {
            return ligneStock(id, donnees, b);
        }));
    return tables;
}

QCoro::Task<bool> creationEnAttente(Database database, QString boutiqueId, QString id)
{
    QCoro::Task<std::optional<OperationsEnAttenteTableData>> lecture =
        database->operationsEnAttenteDao().ecouterCreationPourDocument(boutiqueId, id).premier();
    const std::optional<OperationsEnAttenteTableData> operation = co_await std::move(lecture);
    co_return operation.has_value();
}

// Stops at its next step once its service is gone: the database then outlives the clock it reads.
QCoro::Task<> appliquer(std::shared_ptr<const FileInstantanes> file,
                        Database database,
                        TableMiroir table,
                        QString boutiqueId,
                        Documents instantane)
{
    QCoro::Task<> ecriture = table.ecrire(instantane, boutiqueId);
    co_await std::move(ecriture);
    if (file->abandonnee)
        co_return;
    QSet<QString> cles;
    for (const InstantaneDocument& document : instantane)
        cles.insert(document.id());
    QCoro::Task<QStringList> lecture = table.cles(boutiqueId);
    const QStringList presentes = co_await std::move(lecture);
    for (const QString& cle : presentes) {
        if (file->abandonnee)
            co_return;
        if (cles.contains(cle))
            continue;
        QCoro::Task<bool> attente = creationEnAttente(database, boutiqueId, cle);
        const bool garder = co_await std::move(attente);
        // A snapshot that came since decides on the rows this one lacks: a creation replayed meanwhile
        // has left the queue, and its document may be in that snapshot only.
        if (file->suivant)
            co_return;
        if (garder || file->abandonnee)
            continue;
        QCoro::Task<int> suppression = table.supprimer(cle);
        co_await std::move(suppression);
    }
}

// Takes the snapshot that waits in the queue.
Documents prendreSuivant(FileInstantanes& file)
{
    Documents instantane = std::move(*file.suivant);
    file.suivant.reset();
    return instantane;
}

// Applies the queue's snapshots until none waits. The snapshot goes from the queue straight into
// appliquer's frame: GCC 12 at -O2 miscompiles a snapshot kept in this frame, reassigned after a
// suspension and then moved into appliquer (the moved vector is read from registers that the
// suspension lost).
QCoro::Task<> appliquerEnOrdre(std::shared_ptr<FileInstantanes> file,
                               Database database,
                               TableMiroir table,
                               QString boutiqueId)
{
    file->enCours = true;
    while (file->suivant) {
        try {
            QCoro::Task<> application = appliquer(file, database, table, boutiqueId, prendreSuivant(*file));
            co_await std::move(application);
        } catch (...) {
            journaliser(table.collection, std::current_exception());
        }
    }
    file->enCours = false;
}

Abonnement suivre(BaseDocuments& documents,
                  std::shared_ptr<FileInstantanes> file,
                  Database database,
                  TableMiroir table,
                  QString boutiqueId)
{
    const QString nom = table.collection;
    const RequeteCloud requete(documents.collection(QStringLiteral("boutiques/%1/%2").arg(boutiqueId, nom)));
    return documents.ecouter(requete).ecouter(
        [file, database, table, boutiqueId](const InstantaneRequete& instantane) {
            file->suivant = instantane.documents;
            if (!file->enCours)
                appliquerEnOrdre(file, database, table, boutiqueId);
        },
        [nom](std::exception_ptr erreur) { journaliser(nom, erreur); });
}
} // namespace

FirestoreSyncService::FirestoreSyncService(std::shared_ptr<AppDatabase> database, BaseDocuments& documents)
    : m_database(std::move(database))
    , m_documents(documents)
{
}

FirestoreSyncService::~FirestoreSyncService()
{
    for (const Suivi& suivi : m_suivis)
        suivi.file->abandonnee = true;
    annulerAbonnements();
}

void FirestoreSyncService::demarrerToutesLesSync(const QString& boutiqueId)
{
    if (m_boutiqueId == boutiqueId && !m_suivis.empty() && m_suivis.front().abonnement.actif())
        return;
    annulerAbonnements();
    m_boutiqueId = boutiqueId;
    for (const TableMiroir& table : tablesMiroir(m_database)) {
        auto file = std::make_shared<FileInstantanes>();
        Abonnement abonnement = suivre(m_documents, file, m_database, table, boutiqueId);
        m_suivis.push_back(Suivi{std::move(abonnement), std::move(file)});
    }
}

void FirestoreSyncService::arreter()
{
    annulerAbonnements();
    m_boutiqueId.reset();
}

void FirestoreSyncService::annulerAbonnements()
{
    for (Suivi& suivi : m_suivis) {
        suivi.abonnement.annuler();
        suivi.file->suivant.reset();
    }
    m_suivis.clear();
}
