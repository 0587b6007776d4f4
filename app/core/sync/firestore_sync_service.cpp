#include "app/core/sync/firestore_sync_service.h"

#include <functional>
#include <utility>
#include <vector>

#include <QDebug>
#include <QSet>
#include <QStringList>

#include "app/core/sync/lignes_miroir.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/categories_dao.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/local/daos/emplacements_dao.h"
#include "app/data/local/daos/fournisseurs_dao.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/local/daos/stocks_dao.h"
#include "app/data/local/daos/unites_dao.h"
#include "app/data/repositories/article_repository.h"
#include "app/data/repositories/catalog_repository.h"
#include "app/data/repositories/emplacement_repository.h"
#include "app/data/repositories/fournisseur_repository.h"
#include "platform/cloud/base_documents.h"
#include "platform/sqlite/acces_table.h"

namespace
{
using Database = std::shared_ptr<AppDatabase>;

// One document of a snapshot: its key and the upsert of its row (the row is built when it runs, so
// that a document that cannot be read stops the snapshot there).
struct ElementMiroir {
    QString cle;
    std::function<QCoro::Task<>()> ecrire;
};
using InstantaneMiroir = std::vector<ElementMiroir>;

// What the deletion step needs of a table.
struct TableMiroir {
    QString nom;
    std::function<QCoro::Task<QStringList>(const QString& boutiqueId)> cles;
    std::function<QCoro::Task<int>(const QString& cle)> supprimer;
};

// The snapshots of one subscription: one applied at a time; the latest that arrived meanwhile waits.
struct FileInstantanes {
    bool enCours = false;
    std::optional<InstantaneMiroir> suivant;
};

template <typename D, typename C>
std::function<QCoro::Task<QStringList>(const QString&)>
lecteurCles(Database database, const DescriptionTable<D, C>& table, QString D::*cle)
{
    const DescriptionTable<D, C>* t = &table;
    return [database, t, cle](const QString& boutiqueId) {
        return database->travailleur().executer<QStringList>([t, cle, boutiqueId](ConnexionSqlite& c) {
            QStringList cles;
            for (const D& ligne : lireLignes(c, *t, QStringLiteral("boutique_id"), boutiqueId))
                cles.append(ligne.*cle);
            return cles;
        });
    };
}

QString texteErreur(std::exception_ptr erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const Erreur& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

void journaliser(const QString& nom, std::exception_ptr erreur)
{
    qDebug().noquote()
        << QStringLiteral("[FirestoreSyncService] Erreur sync %1: %2").arg(nom, texteErreur(erreur));
}

QCoro::Task<bool> creationEnAttente(Database database, QString boutiqueId, QString id)
{
    QCoro::Task<std::optional<OperationsEnAttenteTableData>> lecture =
        database->operationsEnAttenteDao().ecouterCreationPourDocument(boutiqueId, id).premier();
    const std::optional<OperationsEnAttenteTableData> operation = co_await std::move(lecture);
    co_return operation.has_value();
}

QCoro::Task<> appliquer(Database database, TableMiroir table, QString boutiqueId, InstantaneMiroir instantane)
{
    QSet<QString> cles;
    for (const ElementMiroir& element : instantane) {
        QCoro::Task<> ecriture = element.ecrire();
        co_await std::move(ecriture);
        cles.insert(element.cle);
    }
    QCoro::Task<QStringList> lecture = table.cles(boutiqueId);
    const QStringList presentes = co_await std::move(lecture);
    for (const QString& cle : presentes) {
        if (cles.contains(cle))
            continue;
        if (cle.startsWith(QLatin1String("LOCAL-"))) {
            QCoro::Task<bool> attente = creationEnAttente(database, boutiqueId, cle);
            const bool garder = co_await std::move(attente);
            if (garder)
                continue;
        }
        QCoro::Task<int> suppression = table.supprimer(cle);
        co_await std::move(suppression);
    }
}

// Takes the snapshot that waits in the queue.
InstantaneMiroir prendreSuivant(FileInstantanes& file)
{
    InstantaneMiroir instantane = std::move(*file.suivant);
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
            QCoro::Task<> application = appliquer(database, table, boutiqueId, prendreSuivant(*file));
            co_await std::move(application);
        } catch (...) {
            journaliser(table.nom, std::current_exception());
        }
    }
    file->enCours = false;
}

Abonnement
suivre(const Flux<InstantaneMiroir>& source, Database database, TableMiroir table, QString boutiqueId)
{
    auto file = std::make_shared<FileInstantanes>();
    const QString nom = table.nom;
    return source.ecouter(
        [file, database, table, boutiqueId](const InstantaneMiroir& instantane) {
            file->suivant = instantane;
            if (!file->enCours)
                appliquerEnOrdre(file, database, table, boutiqueId);
        },
        [nom](std::exception_ptr erreur) { journaliser(nom, erreur); });
}

// Elements of records read by a repository's stream.
template <typename T, typename F>
Flux<InstantaneMiroir> depuisEnregistrements(const Flux<QList<T>>& source, F ecrire)
{
    return source.map([ecrire](const QList<T>& enregistrements) {
        InstantaneMiroir instantane;
        for (const T& e : enregistrements)
            instantane.push_back(ElementMiroir{e.id, [ecrire, e]() { return ecrire(e); }});
        return instantane;
    });
}

// Elements of the documents of a collection read here.
template <typename F>
Flux<InstantaneMiroir> depuisDocuments(BaseDocuments& documents, const QString& chemin, F ecrire)
{
    return documents.ecouter(RequeteCloud(documents.collection(chemin)))
        .map([ecrire](const InstantaneRequete& r) {
            InstantaneMiroir instantane;
            for (const InstantaneDocument& d : r.documents)
                instantane.push_back(ElementMiroir{
                    d.id(), [ecrire, id = d.id(), donnees = d.donnees()]() { return ecrire(id, donnees); }});
            return instantane;
        });
}
} // namespace

FirestoreSyncService::FirestoreSyncService(std::shared_ptr<AppDatabase> database,
                                           std::shared_ptr<ArticleRepository> articles,
                                           std::shared_ptr<EmplacementRepository> emplacements,
                                           std::shared_ptr<FournisseurRepository> fournisseurs,
                                           std::shared_ptr<CatalogRepository> catalogue,
                                           BaseDocuments& documents)
    : m_database(std::move(database))
    , m_articles(std::move(articles))
    , m_emplacements(std::move(emplacements))
    , m_fournisseurs(std::move(fournisseurs))
    , m_catalogue(std::move(catalogue))
    , m_documents(documents)
{
}

FirestoreSyncService::~FirestoreSyncService()
{
    annulerAbonnements();
}

void FirestoreSyncService::demarrerToutesLesSync(const QString& boutiqueId)
{
    if (m_boutiqueId == boutiqueId && m_abonnements[0].actif())
        return;
    annulerAbonnements();
    m_boutiqueId = boutiqueId;
    const Database db = m_database;
    const QString b = boutiqueId;

    m_abonnements[0] =
        suivre(depuisEnregistrements(m_articles->ecouterArticles(b),
                                     [db, b](const AppArticle& a) {
                                         return db->articlesDao().upsertArticle(
                                             ligneArticle(a, b, db->maintenant()));
                                     }),
               db,
               TableMiroir{QStringLiteral("articles"),
                           lecteurCles(db, ArticlesTable::description(), &ArticlesTableData::id),
                           [db](const QString& id) { return db->articlesDao().supprimerArticle(id); }},
               b);
    m_abonnements[1] = suivre(
        depuisEnregistrements(m_emplacements->ecouterEmplacements(b),
                              [db, b](const AppEmplacement& e) {
                                  return db->emplacementsDao().upsertEmplacement(ligneEmplacement(e, b));
                              }),
        db,
        TableMiroir{QStringLiteral("emplacements"),
                    lecteurCles(db, EmplacementsTable::description(), &EmplacementsTableData::id),
                    [db](const QString& id) { return db->emplacementsDao().supprimerEmplacement(id); }},
        b);
    m_abonnements[2] = suivre(
        depuisEnregistrements(m_fournisseurs->ecouterFournisseurs(b),
                              [db, b](const AppFournisseur& f) {
                                  return db->fournisseursDao().upsertFournisseur(ligneFournisseur(f, b));
                              }),
        db,
        TableMiroir{QStringLiteral("fournisseurs"),
                    lecteurCles(db, FournisseursTable::description(), &FournisseursTableData::id),
                    [db](const QString& id) { return db->fournisseursDao().supprimerFournisseur(id); }},
        b);
    m_abonnements[3] =
        suivre(depuisEnregistrements(m_catalogue->ecouterCatalogue(b, QStringLiteral("categories")),
                                     [db, b](const AppCatalogItem& c) {
                                         return db->categoriesDao().upsertCategorie(ligneCategorie(c, b));
                                     }),
               db,
               TableMiroir{QStringLiteral("categories"),
                           lecteurCles(db, CategoriesTable::description(), &CategoriesTableData::id),
                           [db](const QString& id) { return db->categoriesDao().supprimerCategorie(id); }},
               b);
    m_abonnements[4] =
        suivre(depuisEnregistrements(m_catalogue->ecouterCatalogue(b, QStringLiteral("unites")),
                                     [db, b](const AppCatalogItem& u) {
                                         return db->unitesDao().upsertUnite(ligneUnite(u, b));
                                     }),
               db,
               TableMiroir{QStringLiteral("unites"),
                           lecteurCles(db, UnitesTable::description(), &UnitesTableData::id),
                           [db](const QString& id) { return db->unitesDao().supprimerUnite(id); }},
               b);
    m_abonnements[5] =
        suivre(depuisDocuments(m_documents, QStringLiteral("boutiques/%1/clients").arg(b),
                               [db, b](const QString& id, const Carte& donnees) {
                                   return db->clientsDao().upsertClient(ligneClient(id, donnees, b));
                               }),
               db,
               TableMiroir{QStringLiteral("clients"),
                           lecteurCles(db, ClientsTable::description(), &ClientsTableData::id),
                           [db](const QString& id) { return db->clientsDao().supprimerClient(id); }},
               b);
    m_abonnements[6] =
        suivre(depuisDocuments(m_documents, QStringLiteral("boutiques/%1/stocks").arg(b),
                               [db, b](const QString& id, const Carte& donnees) {
                                   return db->stocksDao().upsertStock(ligneStock(id, donnees, b));
                               }),
               db,
               TableMiroir{QStringLiteral("stocks"),
                           lecteurCles(db, StocksTable::description(), &StocksTableData::articleId),
                           [db](const QString& id) { return db->stocksDao().supprimerStock(id); }},
               b);
}

void FirestoreSyncService::arreter()
{
    annulerAbonnements();
    m_boutiqueId.reset();
}

void FirestoreSyncService::annulerAbonnements()
{
    for (Abonnement& abonnement : m_abonnements)
        abonnement.annuler();
}
