/*
 * Exercises the local SQLite cache from end to end: creating and migrating the file, upserting and
 * watching rows, queueing operations to send, and placing the file in the right folder. Tests open
 * a database on a file in a temporary folder, drive it through its access objects while waiting on
 * each coroutine, then check the rows read back or inspect the file with the sqlite3 tool. The
 * connection opens at the first statement, so a test that only needs the file to exist runs a
 * query first. The clock and the current user id are fields of the test class that the database
 * reads when it needs them, so they must be set before the call they influence.
 */
#include <memory>
#include <vector>

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/connexion/ouvrir_connexion.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/local/daos/stocks_dao.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/erreur_donnees_invalides.h"
#include "platform/sqlite/requete_sqlite.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/values/erreur.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// Records the values given by a watched flow, in order, so that a test can count them as well as
// read the last one. The listener holds the address of this object, which must therefore stay
// where it was built.
template <typename T> struct Collecte {
    std::vector<T> valeurs;
    // Declared after the vector, so it is destroyed first and the listener does not outlive the
    // place it writes to.
    Abonnement abonnement;

    explicit Collecte(const Flux<T>& flux)
    {
        abonnement = flux.ecouter([this](const T& v) { valeurs.push_back(v); });
    }
};

// Builds the smallest article that an insert accepts: the required columns are set, and those with
// a default or allowing NULL are left unset.
ArticlesTableCompanion article(const QString& id, const QString& boutique)
{
    ArticlesTableCompanion a;
    a.id = id;
    a.boutiqueId = boutique;
    a.type = QStringLiteral("physique");
    a.ref = QStringLiteral("R-") + id;
    a.nom = QStringLiteral("Article ") + id;
    // Set, though empty: the column is required, and an unset field would have the insert refused.
    // It reads back as an empty text.
    a.categorieId = QString();
    a.statut = QStringLiteral("actif");
    a.prixVenteHt = 1500.0;
    return a;
}

// Sets the required columns only; est_client_divers and points_fidelite are left to their
// defaults.
ClientsTableCompanion client(const QString& id, const QString& boutique)
{
    ClientsTableCompanion c;
    c.id = id;
    c.boutiqueId = boutique;
    c.nom = QStringLiteral("Client ") + id;
    c.statut = QStringLiteral("actif");
    return c;
}

// The schema of a file at an older version, as those versions wrote it, with one row per table.
QString schemaAncien(int version)
{
    // The version 1 tables are the base, and each block below adds what one later version brought.
    // A call with 3 thus runs the base and the blocks for 2 and 3.
    QString sql = QStringLiteral(
        "CREATE TABLE articles_table (id TEXT NOT NULL, boutique_id TEXT NOT NULL, type TEXT NOT NULL, ref "
        "TEXT NOT NULL, "
        "nom TEXT NOT NULL, categorie_id TEXT NOT NULL, statut TEXT NOT NULL, code_barre TEXT, description "
        "TEXT, "
        "photo_url TEXT, prix_vente_ht REAL NOT NULL, tva_active INTEGER NOT NULL DEFAULT 0 CHECK "
        "(tva_active IN (0, 1)), "
        "tva REAL NOT NULL DEFAULT 0.0, tarifs_json TEXT, config_stock_json TEXT, config_achat_json TEXT, "
        "config_service_json TEXT, composants_json TEXT, modif_timestamp INTEGER, PRIMARY KEY (id));"
        "CREATE TABLE stocks_table (article_id TEXT NOT NULL, boutique_id TEXT NOT NULL, qte_totale REAL NOT "
        "NULL DEFAULT 0.0, "
        "qte_disponible REAL NOT NULL DEFAULT 0.0, qte_reservee REAL NOT NULL DEFAULT 0.0, qte_transit REAL "
        "NOT NULL DEFAULT 0.0, "
        "alerte_active INTEGER NOT NULL DEFAULT 0 CHECK (alerte_active IN (0, 1)), par_emplacement_json "
        "TEXT, lots_json TEXT, "
        "derniere_entree INTEGER, derniere_sortie INTEGER, PRIMARY KEY (article_id));"
        "CREATE TABLE emplacements_table (id TEXT NOT NULL, boutique_id TEXT NOT NULL, site TEXT NOT NULL, "
        "warehouse TEXT NOT NULL, "
        "bay TEXT, row TEXT, tier TEXT, bin TEXT, location_num TEXT NOT NULL, code TEXT, "
        "est_defaut INTEGER NOT NULL DEFAULT 0 CHECK (est_defaut IN (0, 1)), statut TEXT NOT NULL, PRIMARY "
        "KEY (id));"
        "CREATE TABLE fournisseurs_table (id TEXT NOT NULL, boutique_id TEXT NOT NULL, raison_sociale TEXT "
        "NOT NULL, contact TEXT, "
        "telephone TEXT, email TEXT, statut TEXT NOT NULL, PRIMARY KEY (id));"
        "CREATE TABLE clients_table (id TEXT NOT NULL, boutique_id TEXT NOT NULL, nom TEXT NOT NULL, prenom "
        "TEXT, email TEXT, "
        "telephone TEXT, statut TEXT NOT NULL, est_client_divers INTEGER NOT NULL DEFAULT 0 CHECK "
        "(est_client_divers IN (0, 1)), "
        "points_fidelite REAL NOT NULL DEFAULT 0.0, PRIMARY KEY (id));"
        "CREATE TABLE categories_table (id TEXT NOT NULL, boutique_id TEXT NOT NULL, nom TEXT NOT NULL, "
        "PRIMARY KEY (id));"
        "CREATE TABLE unites_table (id TEXT NOT NULL, boutique_id TEXT NOT NULL, nom TEXT NOT NULL, PRIMARY "
        "KEY (id));"
        "INSERT INTO articles_table (id, boutique_id, type, ref, nom, categorie_id, statut, prix_vente_ht, "
        "tva) "
        "VALUES ('a1', 'b1', 'physique', 'R1', 'Savon', '', 'actif', 500.0, 19.25);"
        "INSERT INTO stocks_table (article_id, boutique_id, qte_totale, derniere_entree) VALUES ('a1', 'b1', "
        "12.0, 1700000000);");
    // The queue has no utilisateur_uid column up to version 5, so the step to the current version
    // must add it and leave this row without a value.
    if (version >= 2) {
        sql += QStringLiteral("CREATE TABLE operations_en_attente_table (id INTEGER NOT NULL PRIMARY KEY "
                              "AUTOINCREMENT, boutique_id TEXT NOT NULL, "
                              "type TEXT NOT NULL, payload_json TEXT NOT NULL, date_creation INTEGER NOT "
                              "NULL, appareil_id TEXT NOT NULL, "
                              "statut TEXT NOT NULL DEFAULT 'en_attente', message_erreur TEXT);"
                              "INSERT INTO operations_en_attente_table (boutique_id, type, payload_json, "
                              "date_creation, appareil_id) "
                              "VALUES ('b1', 'sortie_stock', '{}', 1700000000, 'appareil-1');");
    }
    if (version >= 3) {
        sql += QStringLiteral("CREATE TABLE rdv_table (id TEXT NOT NULL, boutique_id TEXT NOT NULL, "
                              "service_id TEXT NOT NULL, nom_service TEXT NOT NULL, "
                              "client_id TEXT NOT NULL, employe_id TEXT, date_heure INTEGER NOT NULL, "
                              "duree_min REAL NOT NULL DEFAULT 30.0, "
                              "statut TEXT NOT NULL DEFAULT 'planifie', PRIMARY KEY (id));");
    }
    // The added column defaults to 0. Setting the row to 1 lets the migration test tell a kept
    // value from a default one.
    if (version >= 4) {
        sql += QStringLiteral(
            "ALTER TABLE articles_table ADD COLUMN visible_externe INTEGER NOT NULL DEFAULT 0 "
            "CHECK (visible_externe IN (0, 1)); UPDATE articles_table SET visible_externe = 1;");
    }
    // 596.25 is the article's price with its tax: 500 × 1.1925.
    if (version >= 5)
        sql += QStringLiteral("ALTER TABLE articles_table ADD COLUMN prix_vente_ttc REAL; UPDATE "
                              "articles_table SET prix_vente_ttc = 596.25;");
    // user_version is the number stored in the file that tells which schema it holds, and so which
    // migration steps remain to be run.
    return sql + QStringLiteral("PRAGMA user_version = %1;").arg(version);
}

// The order counts: nouveauFichier compares this list with the tables of a new file in their order
// of creation.
const QStringList tablesDuSchema = {
    QStringLiteral("articles_table"),     QStringLiteral("stocks_table"),
    QStringLiteral("emplacements_table"), QStringLiteral("fournisseurs_table"),
    QStringLiteral("clients_table"),      QStringLiteral("categories_table"),
    QStringLiteral("unites_table"),       QStringLiteral("operations_en_attente_table"),
    QStringLiteral("rdv_table")};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data
// supplies the rows for the slot of the same name, which then runs once per row, with init called
// before each run.
class TestCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void nouveauFichier_data();
    void nouveauFichier();
    void migrationGardeLesLignes_data();
    void migrationGardeLesLignes();
    void fichierCourantOuvertSansChangement();
    void versionPlusRecenteRefusee();
    void insertionValeursParDefautEtColonnesRequises();
    void upsertPartielGardeLesColonnesNonDonnees();
    void listesSurveilleesParTable();
    void suppressionParCle();
    void fileFifoEtFiltreUid();
    void compteVisibleExclutEnCours();
    void mettreAJourStatutEcritEtatEtMessage();
    void operationsInterrompuesMarqueesEnEchec();
    void rechercheDansLeContenu_data();
    void rechercheDansLeContenu();
    void ajoutRefuseUnContenuInvalide_data();
    void ajoutRefuseUnContenuInvalide();
    void fichierDansLeDossierDesDonneesEtProvider();

private:
    // The path depends on the current temporary folder, so it changes after each init. Asking for
    // it does not create the file.
    QString chemin() const { return m_dossier->filePath(QStringLiteral("talvo_cache.sqlite")); }
    std::unique_ptr<AppDatabase> ouvrir(const QString& fichier = {});
    // Runs a command of the sqlite3 tool on a file and gives its output.
    QString sqlite3(const QString& fichier, const QString& commande);
    // name type notnull default pk, one line per column, in column order.
    QStringList colonnes(const QString& fichier, const QString& table);
    void declencherOuverture(AppDatabase& db);

    // Replacing the folder deletes the previous one with its files, so no test sees the cache of
    // another.
    std::unique_ptr<QTemporaryDir> m_dossier;
    // Gives the creation time of queued operations; a test moves it to control their order.
    HorlogeFixe m_horloge{Horodatage(1700000000, 0)};
    // The user id handed to the database; empty stands for no user.
    std::optional<QString> m_uid;
};

void TestCache::initTestCase()
{
    // A skip here, in initTestCase, makes Qt Test skip the whole class and not just one test.
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        QSKIP("l'outil sqlite3 est absent (scripts/install-deps l'installe)");
}

// Runs before each test and each data row, and brings back the folder, the clock and the user id
// to the same starting point.
void TestCache::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dossier->isValid());
    m_horloge.fixer(Horodatage(1700000000, 0));
    m_uid.reset();
}

// Only prepares the database object. No file is opened or created until a first statement runs,
// which lets a test check or prepare the file after this call.
std::unique_ptr<AppDatabase> TestCache::ouvrir(const QString& fichier)
{
    const QString f = fichier.isEmpty() ? chemin() : fichier;
    // The path is captured by value because the factory runs at the first statement, when this
    // function has already returned.
    auto db = std::make_unique<AppDatabase>([f]() { return ConnexionSqlite(f); }, m_horloge);
    // The field is read at each call and not copied here, so a test can change the user on an open
    // database. The database must not use this reader after the test object is gone.
    db->definirLireUidCourant([this]() { return m_uid; });
    return db;
}

// Reads the file from outside the application code, so a mistake shared by its writing and reading
// would still show. A failure or a run of over 10 seconds only logs a warning; the caller's
// comparison of the output has to catch it.
QString TestCache::sqlite3(const QString& fichier, const QString& commande)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {fichier, commande});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        qWarning() << "sqlite3 :" << p.readAllStandardError();
    // Trimmed because the tool ends its output with a line break that would spoil exact
    // comparisons.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList TestCache::colonnes(const QString& fichier, const QString& table)
{
    // ifnull is needed because joining a text with NULL gives NULL in SQL, which would blank the
    // whole line of a column without a default. The last figure is the column's place in the
    // primary key, 0 when outside it: "tva REAL 1 0.0 0" is required, defaults to 0.0 and is not a
    // key.
    return sqlite3(fichier, QStringLiteral("SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || "
                                           "ifnull(dflt_value, '-') || ' ' || pk "
                                           "FROM pragma_table_info('%1') ORDER BY cid;")
                                .arg(table))
        .split(QLatin1Char('\n'));
}

// Any statement would do. This one only reads the queue and its result is dropped, so the test
// finds the file as the opening left it, with its schema created or migrated.
void TestCache::declencherOuverture(AppDatabase& db)
{
    QCoro::waitFor(db.operationsEnAttenteDao().listerEnAttenteFifo(QStringLiteral("b1"), std::nullopt));
}

// One row per table, with its columns in the notation given by colonnes. The lists are in column
// order and compared as they are, so moving a column in the schema also means moving it here.
void TestCache::nouveauFichier_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("attendues");
    QTest::newRow("articles_table") << QStringLiteral("articles_table")
                                    << QStringList{"id TEXT 1 - 1",
                                                   "boutique_id TEXT 1 - 0",
                                                   "type TEXT 1 - 0",
                                                   "ref TEXT 1 - 0",
                                                   "nom TEXT 1 - 0",
                                                   "categorie_id TEXT 1 - 0",
                                                   "statut TEXT 1 - 0",
                                                   "code_barre TEXT 0 - 0",
                                                   "description TEXT 0 - 0",
                                                   "photo_url TEXT 0 - 0",
                                                   "prix_vente_ht REAL 1 - 0",
                                                   "tva_active INTEGER 1 0 0",
                                                   "tva REAL 1 0.0 0",
                                                   "prix_vente_ttc REAL 0 - 0",
                                                   "tarifs_json TEXT 0 - 0",
                                                   "config_stock_json TEXT 0 - 0",
                                                   "config_achat_json TEXT 0 - 0",
                                                   "config_service_json TEXT 0 - 0",
                                                   "composants_json TEXT 0 - 0",
                                                   "visible_externe INTEGER 1 0 0",
                                                   "modif_timestamp INTEGER 0 - 0"};
    QTest::newRow("stocks_table") << QStringLiteral("stocks_table")
                                  << QStringList{
                                         "article_id TEXT 1 - 1",        "boutique_id TEXT 1 - 0",
                                         "qte_totale REAL 1 0.0 0",      "qte_disponible REAL 1 0.0 0",
                                         "qte_reservee REAL 1 0.0 0",    "qte_transit REAL 1 0.0 0",
                                         "alerte_active INTEGER 1 0 0",  "par_emplacement_json TEXT 0 - 0",
                                         "lots_json TEXT 0 - 0",         "derniere_entree INTEGER 0 - 0",
                                         "derniere_sortie INTEGER 0 - 0"};
    QTest::newRow("emplacements_table")
        << QStringLiteral("emplacements_table")
        << QStringList{"id TEXT 1 - 1",        "boutique_id TEXT 1 - 0",   "site TEXT 1 - 0",
                       "warehouse TEXT 1 - 0", "bay TEXT 0 - 0",           "row TEXT 0 - 0",
                       "tier TEXT 0 - 0",      "bin TEXT 0 - 0",           "location_num TEXT 1 - 0",
                       "code TEXT 0 - 0",      "est_defaut INTEGER 1 0 0", "statut TEXT 1 - 0"};
    QTest::newRow("fournisseurs_table")
        << QStringLiteral("fournisseurs_table")
        << QStringList{"id TEXT 1 - 1",      "boutique_id TEXT 1 - 0", "raison_sociale TEXT 1 - 0",
                       "contact TEXT 0 - 0", "telephone TEXT 0 - 0",   "email TEXT 0 - 0",
                       "statut TEXT 1 - 0"};
    QTest::newRow("clients_table") << QStringLiteral("clients_table")
                                   << QStringList{"id TEXT 1 - 1",
                                                  "boutique_id TEXT 1 - 0",
                                                  "nom TEXT 1 - 0",
                                                  "prenom TEXT 0 - 0",
                                                  "email TEXT 0 - 0",
                                                  "telephone TEXT 0 - 0",
                                                  "statut TEXT 1 - 0",
                                                  "est_client_divers INTEGER 1 0 0",
                                                  "points_fidelite REAL 1 0.0 0"};
    // These tables have the same three columns, so one list serves both.
    for (const char* t : {"categories_table", "unites_table"}) {
        QTest::newRow(t) << QString::fromUtf8(t)
                         << QStringList{"id TEXT 1 - 1", "boutique_id TEXT 1 - 0", "nom TEXT 1 - 0"};
    }
    // A default text keeps its SQL quotes in the table information, hence 'en_attente' with quotes
    // in the expected line.
    QTest::newRow("operations_en_attente_table") << QStringLiteral("operations_en_attente_table")
                                                 << QStringList{"id INTEGER 1 - 1",
                                                                "boutique_id TEXT 1 - 0",
                                                                "type TEXT 1 - 0",
                                                                "payload_json TEXT 1 - 0",
                                                                "date_creation INTEGER 1 - 0",
                                                                "appareil_id TEXT 1 - 0",
                                                                "statut TEXT 1 'en_attente' 0",
                                                                "message_erreur TEXT 0 - 0",
                                                                "utilisateur_uid TEXT 0 - 0"};
    QTest::newRow("rdv_table") << QStringLiteral("rdv_table")
                               << QStringList{"id TEXT 1 - 1",
                                              "boutique_id TEXT 1 - 0",
                                              "service_id TEXT 1 - 0",
                                              "nom_service TEXT 1 - 0",
                                              "client_id TEXT 1 - 0",
                                              "employe_id TEXT 0 - 0",
                                              "date_heure INTEGER 1 - 0",
                                              "duree_min REAL 1 30.0 0",
                                              "statut TEXT 1 'planifie' 0"};
}

void TestCache::nouveauFichier()
{
    QFETCH(QString, table);
    QFETCH(QStringList, attendues);
    auto db = ouvrir();
    QVERIFY(!QFile::exists(chemin())); // opened by the first statement only
    declencherOuverture(*db);
    // Closes the database, so that the tool then reads a file which nothing else holds open.
    db.reset();

    // 6 is the current schema version. A new schema version changes this number here and in the
    // migration test, and moves the one refused in versionPlusRecenteRefusee.
    QCOMPARE(sqlite3(chemin(), QStringLiteral("PRAGMA user_version;")), QStringLiteral("6"));
    // The filter drops SQLite's own tables, such as sqlite_sequence, which exists because one
    // table uses AUTOINCREMENT.
    QCOMPARE(sqlite3(chemin(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                              "NOT LIKE 'sqlite_%' ORDER BY rowid;"))
                 .split(QLatin1Char('\n')),
             tablesDuSchema);
    QCOMPARE(colonnes(chemin(), table), attendues);

    // The column information shows neither CHECK nor AUTOINCREMENT, so these are looked for in the
    // text of the schema.
    const QString schema = sqlite3(chemin(), QStringLiteral(".schema ") + table);
    for (const QString& c : attendues) {
        const QString nom = c.section(QLatin1Char(' '), 0, 0);
        // Picks the required integers with default 0, which hold booleans: "tva_active INTEGER 1 0
        // 0" matches, "date_creation INTEGER 1 - 0" does not. Each must accept only 0 and 1.
        if (c.contains(QStringLiteral(" INTEGER 1 0 ")))
            QVERIFY2(schema.contains(QStringLiteral("CHECK (\"%1\" IN (0, 1))").arg(nom)), qPrintable(nom));
    }
    // Comparing two booleans checks both sides: AUTOINCREMENT is present on the queue and absent
    // from the other tables.
    QCOMPARE(schema.contains(QStringLiteral("AUTOINCREMENT")),
             table == QStringLiteral("operations_en_attente_table"));
}

// Version 1 goes through all the steps, version 3 already has the queue and rdv tables but lacks
// both added article columns, and version 5 lacks only the user id of the queue.
void TestCache::migrationGardeLesLignes_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("version 1") << 1;
    QTest::newRow("version 3") << 3;
    QTest::newRow("version 5") << 5;
}

void TestCache::migrationGardeLesLignes()
{
    QFETCH(int, version);
    // A new file made by the same code gives the expected columns, so the migration is held to the
    // current schema without a second list to maintain.
    const QString reference = m_dossier->filePath(QStringLiteral("reference.sqlite"));
    {
        auto db = ouvrir(reference);
        declencherOuverture(*db);
    }
    {
        // Writes the old file through a bare connection, which does not migrate anything. The
        // block closes it before the database opens the same file.
        ConnexionSqlite ancien(chemin());
        ancien.executerScript(schemaAncien(version));
    }
    {
        auto db = ouvrir();
        declencherOuverture(*db);
    }
    QCOMPARE(sqlite3(chemin(), QStringLiteral("PRAGMA user_version;")), QStringLiteral("6"));
    for (const QString& table : tablesDuSchema) {
        QStringList migrees = colonnes(chemin(), table);
        QStringList neuves = colonnes(reference, table);
        // Sorted because ALTER TABLE puts an added column last, while a new file has
        // prix_vente_ttc right after tva. The order may differ; names, types, defaults and keys
        // may not.
        migrees.sort();
        neuves.sort();
        QCOMPARE(migrees, neuves);
    }
    // The last two fields of the article row. Version 5 keeps both values; before that the price
    // with tax is NULL, which the tool prints as nothing, and before 4 the visibility takes its
    // default 0. The migration does not work out the missing price from the tax rate.
    const QString valeurs5 = version >= 5   ? QStringLiteral("1|596.25")
                             : version >= 4 ? QStringLiteral("1|")
                                            : QStringLiteral("0|");
    // From version 1 the full line is "Savon|19.25|0|", and from version 5 it is
    // "Savon|19.25|1|596.25".
    QCOMPARE(sqlite3(chemin(),
                     QStringLiteral("SELECT nom, tva, visible_externe, prix_vente_ttc FROM articles_table;")),
             QStringLiteral("Savon|19.25|") + valeurs5);
    QCOMPARE(sqlite3(chemin(), QStringLiteral("SELECT qte_totale, derniere_entree FROM stocks_table;")),
             QStringLiteral("12.0|1700000000"));
    // count(utilisateur_uid) skips NULL, so "1|0" means that the queued operation was kept and has
    // no user. Version 1 had no queue, so its new table is empty.
    QCOMPARE(
        sqlite3(chemin(),
                QStringLiteral("SELECT count(*), count(utilisateur_uid) FROM operations_en_attente_table;")),
        version >= 2 ? QStringLiteral("1|0") : QStringLiteral("0|0"));
}

// Opening and reading a file already at the current version must not change a single byte of it.
// The first block creates the file with one row and closes it.
void TestCache::fichierCourantOuvertSansChangement()
{
    {
        auto db = ouvrir();
        QCoro::waitFor(db->articlesDao().upsertArticle(article(QStringLiteral("a1"), QStringLiteral("b1"))));
    }
    // Hashes the whole file. Both calls come after a block that has closed the database, so no
    // write is still to come from it.
    auto empreinte = [this]() {
        QFile f(chemin());
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray avant = empreinte();
    {
        auto db = ouvrir();
        // The read is what opens the file; without a statement the second database would not touch
        // it and the comparison would prove nothing.
        const auto lignes = QCoro::waitFor(db->articlesDao().ecouterArticles(QStringLiteral("b1")).premier());
        QCOMPARE(lignes.size(), 1);
    }
    QCOMPARE(empreinte(), avant);
}

// A file from a later version than the code knows must be refused and left as it is, since its
// schema cannot be understood or taken back to an earlier one.
void TestCache::versionPlusRecenteRefusee()
{
    {
        // Version 7 is the first one above the current schema.
        ConnexionSqlite c(chemin());
        c.executerScript(QStringLiteral("CREATE TABLE futur (x); PRAGMA user_version = 7;"));
    }
    auto db = ouvrir();
    QVERIFY_THROWS_EXCEPTION(
        Erreur, relancer(QCoro::waitFor(erreurDe(
                    db->operationsEnAttenteDao().listerEnAttenteFifo(QStringLiteral("b1"), std::nullopt)))));
    db.reset();
    // The refusal must come before any write: the version is unchanged and none of the
    // application's tables was added.
    QCOMPARE(sqlite3(chemin(), QStringLiteral("PRAGMA user_version;")), QStringLiteral("7"));
    QCOMPARE(sqlite3(chemin(), QStringLiteral(".tables")), QStringLiteral("futur"));
}

void TestCache::insertionValeursParDefautEtColonnesRequises()
{
    auto db = ouvrir();
    ArticlesDao& articles = db->articlesDao();
    QCoro::waitFor(articles.upsertArticle(article(QStringLiteral("a1"), QStringLiteral("b1"))));
    const auto lignes = QCoro::waitFor(articles.ecouterArticles(QStringLiteral("b1")).premier());
    QCOMPARE(lignes.size(), 1);
    const ArticlesTableData& a = lignes.first();
    // None of these fields but the last was set by article(), so they show what an insert fills
    // in: the column default where there is one, otherwise no value.
    QCOMPARE(a.tva, 0.0);
    QCOMPARE(a.tvaActive, false);
    QCOMPARE(a.visibleExterne, false);
    QCOMPARE(a.prixVenteTtc, std::nullopt);
    QCOMPARE(a.modifTimestamp, std::nullopt);
    QCOMPARE(a.categorieId, QString());

    // Two required fields are removed so that the test can check that the error names both, and
    // not only the first one found.
    ArticlesTableCompanion incomplet = article(QStringLiteral("a2"), QStringLiteral("b1"));
    incomplet.prixVenteHt.reset();
    incomplet.nom.reset();
    // Written as a try block because the text of the error is checked, not only its type. QFAIL
    // leaves the test if nothing was thrown.
    try {
        relancer(QCoro::waitFor(erreurDe(articles.upsertArticle(incomplet))));
        QFAIL("l'insertion incomplète aurait dû être refusée");
    } catch (const ErreurDonneesInvalides& e) {
        QVERIFY2(e.message().contains(QStringLiteral("nom")) &&
                     e.message().contains(QStringLiteral("prix_vente_ht")),
                 qPrintable(e.message()));
    }
    // Still only the first article: the refused one left no partial row.
    QCOMPARE(QCoro::waitFor(articles.ecouterArticles(QStringLiteral("b1")).premier()).size(), 1);

    StocksTableCompanion stock;
    stock.articleId = QStringLiteral("a1");
    stock.boutiqueId = QStringLiteral("b1");
    QCoro::waitFor(db->stocksDao().upsertStock(stock));
    const auto s = QCoro::waitFor(db->stocksDao().ecouterStockArticle(QStringLiteral("a1")).premier());
    QVERIFY(s);
    // Only the two ids were given, so the quantities are 0, the alert is off and the four nullable
    // columns are empty.
    QCOMPARE(*s, (StocksTableData{QStringLiteral("a1"), QStringLiteral("b1"), 0.0, 0.0, 0.0, 0.0, false,
                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

// An upsert on an existing key changes only the columns that are set. This matters to writers that
// know part of a row, since the rest must survive them.
void TestCache::upsertPartielGardeLesColonnesNonDonnees()
{
    auto db = ouvrir();
    StocksDao& stocks = db->stocksDao();
    StocksTableCompanion complet;
    complet.articleId = QStringLiteral("a1");
    complet.boutiqueId = QStringLiteral("b1");
    complet.qteTotale = 5.0;
    complet.lotsJson = std::optional<QString>(QStringLiteral("[]"));
    // The 900 milliseconds are there to be lost: the column holds whole seconds.
    const QDateTime entree = QDateTime(QDate(2024, 3, 1), QTime(10, 15, 42, 900));
    complet.derniereEntree = std::optional<QDateTime>(entree);
    QCoro::waitFor(stocks.upsertStock(complet));

    // Same article in another shop. The key of the table is the article id alone, so this updates
    // the existing row instead of adding one.
    StocksTableCompanion mirroir;
    mirroir.articleId = QStringLiteral("a1");
    mirroir.boutiqueId = QStringLiteral("b2");
    mirroir.qteTotale = 8.0;
    mirroir.alerteActive = true;
    // Set to an empty optional, which writes NULL. This differs from derniereEntree, which is left
    // unset and so keeps its stored value.
    mirroir.lotsJson = std::optional<QString>();
    QCoro::waitFor(stocks.upsertStock(mirroir));

    const auto s = QCoro::waitFor(stocks.ecouterStockArticle(QStringLiteral("a1")).premier());
    QVERIFY(s);
    QCOMPARE(s->boutiqueId, QStringLiteral("b2"));
    QCOMPARE(s->qteTotale, 8.0);
    QCOMPARE(s->alerteActive, true);
    QCOMPARE(s->lotsJson, std::nullopt);
    // The time is cut to the second and not rounded: 10:15:42.900 comes back as 10:15:42.
    QCOMPARE(s->derniereEntree, std::optional<QDateTime>(QDateTime(QDate(2024, 3, 1), QTime(10, 15, 42))));
    QCOMPARE(s->derniereEntree->timeSpec(), Qt::LocalTime);
}

// A watched query runs again when its table is written, whatever the row, and stays quiet for the
// other tables. The counts of received values are what proves it, so each step checks them for
// both watchers.
void TestCache::listesSurveilleesParTable()
{
    auto db = ouvrir();
    Collecte<QList<ArticlesTableData>> articlesA(db->articlesDao().ecouterArticles(QStringLiteral("A")));
    Collecte<std::optional<StocksTableData>> stock(db->stocksDao().ecouterStockArticle(QStringLiteral("a1")));
    // Values come through the event loop, so the macro keeps it running until the count is
    // reached. The first value comes without any write.
    QTRY_COMPARE(articlesA.valeurs.size(), size_t(1));
    QTRY_COMPARE(stock.valeurs.size(), size_t(1));
    QVERIFY(articlesA.valeurs.back().isEmpty());
    QCOMPARE(stock.valeurs.back(), std::nullopt);

    // Another table: neither list runs again.
    QCoro::waitFor(db->clientsDao().upsertClient(client(QStringLiteral("c1"), QStringLiteral("A"))));
    // Reading through another flow also gives an unwanted second value a chance to arrive before
    // the counts are checked.
    QCOMPARE(QCoro::waitFor(db->clientsDao().ecouterClients(QStringLiteral("A")).premier()).size(), 1);
    QCOMPARE(articlesA.valeurs.size(), size_t(1));
    QCOMPARE(stock.valeurs.size(), size_t(1));

    // The same table, another shop: the list is given again, without that row.
    QCoro::waitFor(db->articlesDao().upsertArticle(article(QStringLiteral("b-1"), QStringLiteral("B"))));
    QTRY_COMPARE(articlesA.valeurs.size(), size_t(2));
    QVERIFY(articlesA.valeurs.back().isEmpty());

    QCoro::waitFor(
        db->articlesDao().upsertArticle(article(QStringLiteral("LOCAL-abcdefgh-1"), QStringLiteral("A"))));
    QTRY_COMPARE(articlesA.valeurs.size(), size_t(3));
    QCOMPARE(articlesA.valeurs.back().size(), 1);
    QCOMPARE(articlesA.valeurs.back().first().id, QStringLiteral("LOCAL-abcdefgh-1"));
    // The two writes to the articles table did not wake the stock watcher.
    QCOMPARE(stock.valeurs.size(), size_t(1));

    StocksTableCompanion s;
    s.articleId = QStringLiteral("a1");
    s.boutiqueId = QStringLiteral("A");
    QCoro::waitFor(db->stocksDao().upsertStock(s));
    QTRY_COMPARE(stock.valeurs.size(), size_t(2));
    QVERIFY(stock.valeurs.back());
    // The reverse check: a write to the stocks table leaves the article list at its three values.
    QCOMPARE(articlesA.valeurs.size(), size_t(3));
}

// Deleting gives the number of rows removed, so a missing key is told by 0 and is not an error.
void TestCache::suppressionParCle()
{
    auto db = ouvrir();
    QCoro::waitFor(db->clientsDao().upsertClient(client(QStringLiteral("c1"), QStringLiteral("A"))));
    QCoro::waitFor(db->clientsDao().upsertClient(client(QStringLiteral("c2"), QStringLiteral("B"))));
    QCOMPARE(QCoro::waitFor(db->clientsDao().supprimerClient(QStringLiteral("c1"))), 1);
    QCOMPARE(QCoro::waitFor(db->clientsDao().supprimerClient(QStringLiteral("c1"))), 0);
    QCOMPARE(QCoro::waitFor(db->clientsDao().ecouterClients(QStringLiteral("A")).premier()).size(), 0);
    QCOMPARE(QCoro::waitFor(db->clientsDao().ecouterClients(QStringLiteral("B")).premier()).size(), 1);
}

void TestCache::fileFifoEtFiltreUid()
{
    auto db = ouvrir();
    OperationsEnAttenteDao& file = db->operationsEnAttenteDao();
    // The clock and the user are set first because the queue takes both at the moment of adding.
    // Returns the id of the new row, and the shop is b1 unless given.
    auto ajouter = [&](qint64 secondes, std::optional<QString> uid,
                       const QString& boutique = QStringLiteral("b1")) {
        m_horloge.fixer(Horodatage(secondes, 0));
        m_uid = std::move(uid);
        return QCoro::waitFor(file.ajouterOperation(QStringLiteral("appareil-1"), boutique,
                                                    QStringLiteral("{\"n\":1}"),
                                                    QStringLiteral("sortie_stock")));
    };
    const qint64 deUn = ajouter(100, QStringLiteral("u1"));
    const qint64 sansUid = ajouter(50, std::nullopt);
    ajouter(80, QStringLiteral("u2"));
    ajouter(10, QStringLiteral("u1"), QStringLiteral("b2"));
    const qint64 memeSeconde = ajouter(100, QStringLiteral("u1"));
    const qint64 enEchec = ajouter(20, QStringLiteral("u1"));
    // This is the oldest of the user's operations in the shop, so it would come first if the list
    // did not drop failed ones.
    QCoro::waitFor(file.mettreAJourStatut(enEchec, QStringLiteral("echec"), QStringLiteral("refus")));

    const auto lignes = QCoro::waitFor(file.listerEnAttenteFifo(QStringLiteral("b1"), QStringLiteral("u1")));
    QList<qint64> ids;
    for (const auto& l : lignes)
        ids << l.id;
    // Sorted by time, then by id: the one at 50, then the two at 100 in the order they were added.
    // Left out are the one at 80 (another user), the one at 10 (another shop) and the one at 20
    // (failed). An operation without a user is given to any user.
    QCOMPARE(ids, (QList<qint64>{sansUid, deUn, memeSeconde}));
    QCOMPARE(lignes[0].utilisateurUid, std::nullopt);
    QCOMPARE(lignes[1].utilisateurUid, std::optional<QString>(QStringLiteral("u1")));
    QCOMPARE(lignes[1].dateCreation, QDateTime::fromSecsSinceEpoch(100));
    QCOMPARE(lignes[1].statut, QStringLiteral("en_attente"));
    QCOMPARE(lignes[1].appareilId, QStringLiteral("appareil-1"));
    // No user is not the same as no filter: only the operation stored without a user is given, not
    // all four waiting in the shop.
    QCOMPARE(QCoro::waitFor(file.listerEnAttenteFifo(QStringLiteral("b1"), std::nullopt)).size(), 1);

    // The same payload twice gives two rows; ids are never reused.
    QCoro::waitFor(file.supprimerOperation(memeSeconde));
    QVERIFY(ajouter(100, QStringLiteral("u1")) > memeSeconde);
}

// The visible count leaves out the operations in progress, and a watcher of it follows additions
// and changes of state.
void TestCache::compteVisibleExclutEnCours()
{
    auto db = ouvrir();
    OperationsEnAttenteDao& file = db->operationsEnAttenteDao();
    Collecte<int> visibles(file.compterOperationsVisibles(QStringLiteral("b1")));
    QTRY_COMPARE(visibles.valeurs.size(), size_t(1));
    QCOMPARE(visibles.valeurs.back(), 0);
    auto ajouter = [&](const QString& boutique) {
        return QCoro::waitFor(file.ajouterOperation(QStringLiteral("appareil-1"), boutique,
                                                    QStringLiteral("{}"), QStringLiteral("creation_vente")));
    };
    const qint64 premiere = ajouter(QStringLiteral("b1"));
    ajouter(QStringLiteral("b1"));
    // Waits for the last value and not for a number of values, since each write may give one of
    // its own.
    QTRY_COMPARE(visibles.valeurs.back(), 2);
    QCoro::waitFor(file.mettreAJourStatut(premiere, QStringLiteral("en_cours")));
    QTRY_COMPARE(visibles.valeurs.back(), 1);

    // The only operation of this shop is in progress, so the count is 0 even though the queue has
    // a row.
    const qint64 seule = ajouter(QStringLiteral("b2"));
    QCoro::waitFor(file.mettreAJourStatut(seule, QStringLiteral("en_cours")));
    QCOMPARE(QCoro::waitFor(file.compterOperationsVisibles(QStringLiteral("b2")).premier()), 0);

    Collecte<std::optional<OperationsEnAttenteTableData>> parId(file.ecouterOperationParId(premiere));
    // The test for an empty vector must come first, as back() has no meaning before the first
    // value. The row has to be seen once, so that the empty value after the deletion is a real
    // change.
    QTRY_VERIFY(!parId.valeurs.empty() && parId.valeurs.back());
    QCoro::waitFor(file.supprimerOperation(premiere));
    QTRY_COMPARE(parId.valeurs.back(), std::nullopt);
}

// The state and its message are written together, and the call gives the number of rows changed.
void TestCache::mettreAJourStatutEcritEtatEtMessage()
{
    auto db = ouvrir();
    OperationsEnAttenteDao& file = db->operationsEnAttenteDao();
    const qint64 id =
        QCoro::waitFor(file.ajouterOperation(QStringLiteral("appareil-1"), QStringLiteral("b1"),
                                             QStringLiteral("{}"), QStringLiteral("reception")));
    QCOMPARE(QCoro::waitFor(
                 file.mettreAJourStatut(id, QStringLiteral("echec"), QStringLiteral("Pas de connexion"))),
             1);
    auto ligne = QCoro::waitFor(file.ecouterOperationParId(id).premier());
    QCOMPARE(ligne->statut, QStringLiteral("echec"));
    QCOMPARE(ligne->messageErreur, std::optional<QString>(QStringLiteral("Pas de connexion")));

    // Without a message the old one is erased, so a new attempt does not go on showing the error
    // of the previous one.
    QCOMPARE(QCoro::waitFor(file.mettreAJourStatut(id, QStringLiteral("en_cours"))), 1);
    ligne = QCoro::waitFor(file.ecouterOperationParId(id).premier());
    QCOMPARE(ligne->statut, QStringLiteral("en_cours"));
    QCOMPARE(ligne->messageErreur, std::nullopt);

    // An unknown state is refused before it reaches the table; the row keeps its last valid state,
    // as the line after it checks.
    QVERIFY_THROWS_EXCEPTION(
        ErreurDonneesInvalides,
        relancer(QCoro::waitFor(erreurDe(file.mettreAJourStatut(id, QStringLiteral("termine"))))));
    QCOMPARE(QCoro::waitFor(file.ecouterOperationParId(id).premier())->statut, QStringLiteral("en_cours"));
}

// An operation still in progress when the database is opened was cut off, and nothing tells
// whether it took effect. It is marked as failed and not put back in the waiting list, from which
// it could be sent a second time.
void TestCache::operationsInterrompuesMarqueesEnEchec()
{
    qint64 interrompue = 0;
    qint64 attente = 0;
    {
        // Leaving this block closes the database with one operation in progress, as when the
        // application stops in the middle of sending.
        auto db = ouvrir();
        OperationsEnAttenteDao& file = db->operationsEnAttenteDao();
        interrompue =
            QCoro::waitFor(file.ajouterOperation(QStringLiteral("appareil-1"), QStringLiteral("b1"),
                                                 QStringLiteral("{}"), QStringLiteral("entree_rapide")));
        attente =
            QCoro::waitFor(file.ajouterOperation(QStringLiteral("appareil-1"), QStringLiteral("b1"),
                                                 QStringLiteral("{}"), QStringLiteral("entree_rapide")));
        QCoro::waitFor(file.mettreAJourStatut(interrompue, QStringLiteral("en_cours")));
    }
    auto db = ouvrir();
    OperationsEnAttenteDao& file = db->operationsEnAttenteDao();
    const auto ligne = QCoro::waitFor(file.ecouterOperationParId(interrompue).premier());
    QCOMPARE(ligne->statut, QStringLiteral("echec"));
    // Only part of the message is compared, the part telling the user that the operation may
    // already have been applied.
    QVERIFY(ligne->messageErreur &&
            ligne->messageErreur->contains(QStringLiteral("peut-être déjà été appliquée")));
    // The operation that was only waiting had not started, so the reopening leaves it alone.
    QCOMPARE(QCoro::waitFor(file.ecouterOperationParId(attente).premier())->statut,
             QStringLiteral("en_attente"));
    // Both are visible again: the failed one and the waiting one.
    QCOMPARE(QCoro::waitFor(file.compterOperationsVisibles(QStringLiteral("b1")).premier()), 2);
}

void TestCache::rechercheDansLeContenu_data()
{
    QTest::addColumn<QString>("cherche");
    QTest::addColumn<bool>("trouve");
    QTest::newRow("id temporaire") << QStringLiteral("LOCAL-ab_cdefg-17") << true;
    // This text is inside "donnees" and not in the temporary id, so the search must cover the
    // whole content.
    QTest::newRow("dans un autre champ") << QStringLiteral("doc42") << true;
    QTest::newRow("souligne n'est pas un joker") << QStringLiteral("LOCAL-abXcdefg-17") << false;
    // As a LIKE pattern, "doc%2" would match the "doc42" of the content; the search must take the
    // sign literally.
    QTest::newRow("pourcent n'est pas un joker") << QStringLiteral("doc%2") << false;
    // LIKE ignores the case of ASCII letters by default, so it would find "doc42" here. The search
    // must not.
    QTest::newRow("la casse compte") << QStringLiteral("DOC42") << false;
    QTest::newRow("texte absent") << QStringLiteral("zzz") << false;
}

void TestCache::rechercheDansLeContenu()
{
    QFETCH(QString, cherche);
    QFETCH(bool, trouve);
    auto db = ouvrir();
    OperationsEnAttenteDao& file = db->operationsEnAttenteDao();
    const QString payload =
        QStringLiteral("{\"collection_cible\":\"articles\",\"operation\":\"creation\",\"id_local_"
                       "temporaire\":\"LOCAL-ab_cdefg-17\","
                       "\"utilise_id_predefini\":false,\"donnees\":{\"lien\":\"doc42\"}}");
    // The same content is first queued for another shop. Comparing ids below then proves that the
    // search keeps to the shop asked for.
    QCoro::waitFor(file.ajouterOperation(QStringLiteral("appareil-1"), QStringLiteral("b2"), payload,
                                         QStringLiteral("creation_document")));
    const qint64 id = QCoro::waitFor(file.ajouterOperation(QStringLiteral("appareil-1"), QStringLiteral("b1"),
                                                           payload, QStringLiteral("creation_document")));
    const auto ligne =
        QCoro::waitFor(file.ecouterCreationPourDocument(QStringLiteral("b1"), cherche).premier());
    QCOMPARE(ligne.has_value(), trouve);
    if (trouve)
        QCOMPARE(ligne->id, id);
    // The queued operations are creations, so the search for modifications finds nothing, even
    // when the text is present.
    QCOMPARE(QCoro::waitFor(file.ecouterModificationPourDocument(QStringLiteral("b1"), cherche).premier()),
             std::nullopt);
}

// Each row breaks a single rule: a type that is not known, valid JSON that is an array instead of
// an object, and JSON cut short.
void TestCache::ajoutRefuseUnContenuInvalide_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("payload");
    QTest::newRow("type inconnu") << QStringLiteral("vente") << QStringLiteral("{}");
    QTest::newRow("tableau") << QStringLiteral("creation_vente") << QStringLiteral("[1]");
    QTest::newRow("pas du JSON") << QStringLiteral("creation_vente") << QStringLiteral("{\"a\":");
}

void TestCache::ajoutRefuseUnContenuInvalide()
{
    QFETCH(QString, type);
    QFETCH(QString, payload);
    auto db = ouvrir();
    OperationsEnAttenteDao& file = db->operationsEnAttenteDao();
    QVERIFY_THROWS_EXCEPTION(ErreurDonneesInvalides,
                             relancer(QCoro::waitFor(erreurDe(file.ajouterOperation(
                                 QStringLiteral("appareil-1"), QStringLiteral("b1"), payload, type)))));
    // The refusal comes before the insert, so the queue is still empty.
    QCOMPARE(QCoro::waitFor(file.compterOperationsVisibles(QStringLiteral("b1")).premier()), 0);
}

// The cache lives in the application-data folder; one left in the documents folder by an earlier
// version (with the unsent operations) is moved there.
void TestCache::fichierDansLeDossierDesDonneesEtProvider()
{
    // Test mode and the HOME set below both redirect the standard folders of Qt, which must be
    // done before any path is asked for.
    QStandardPaths::setTestModeEnabled(true);
    // Kept to be put back at the end, since the variable belongs to the whole process.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", m_dossier->path().toUtf8());
    const QString attendu = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                            QStringLiteral("/talvo_cache.sqlite");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString ancien = documents + QStringLiteral("/talvo_cache.sqlite");
    // Makes sure that the redirection worked before anything is created or moved; otherwise the
    // test would act on the real folders of the user.
    QVERIFY(attendu.startsWith(m_dossier->path()));
    QVERIFY(QDir().mkpath(documents));
    // An empty file is a valid SQLite database without tables, so once moved it opens normally and
    // gets its schema.
    QFile fichierAncien(ancien);
    QVERIFY(fichierAncien.open(QIODevice::WriteOnly));
    fichierAncien.close();
    // Declared outside the block so that the object outlives the container, which allows its
    // closed state to be tested.
    std::shared_ptr<AppDatabase> db;
    {
        Conteneur conteneur;
        db = conteneur.lire(appDatabaseProvider);
        // A second read gives the same object: within a container the cache is shared, not opened
        // twice.
        QCOMPARE(conteneur.lire(appDatabaseProvider), db);
        QCOMPARE(db->lireUidCourant(), std::nullopt);
        // Getting the database from the provider does not create the file. The first statement
        // does, and the old file is moved by then.
        QVERIFY(!QFile::exists(attendu));
        declencherOuverture(*db);
        QVERIFY(QFile::exists(attendu));
        QVERIFY(!QFile::exists(ancien));
    }
    // Closed with the container.
    QVERIFY_THROWS_EXCEPTION(
        Erreur, relancer(QCoro::waitFor(erreurDe(
                    db->operationsEnAttenteDao().listerEnAttenteFifo(QStringLiteral("b1"), std::nullopt)))));
    qputenv("HOME", home);
}

// Runs without a display but with an event loop, which the awaited coroutines and the QTRY macros
// need.
QTEST_GUILESS_MAIN(TestCache)
#include "test_cache.moc"
