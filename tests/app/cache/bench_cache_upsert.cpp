// Run by hand: 10 000 article rows and 10 000 stock rows upserted in one transaction through the
// access objects (one call per row, then one batch per table), against the same rows inserted by the
// sqlite3 tool from a SQL file. Only the writes are timed: the rows and the SQL file are made before.

#include <cstdio>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/local/daos/stocks_dao.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/system/horloge.h"

namespace
{

// Rows per table, so each run writes twice this number of rows.
constexpr int nombreLignes = 10000;

// The connection is made by the first statement, not by the constructor. The query here forces the
// opening and the creation of the schema, so that neither falls inside the timed part of a run.
std::unique_ptr<AppDatabase> ouvrir(const QString& fichier)
{
    auto db =
        std::make_unique<AppDatabase>([fichier]() { return ConnexionSqlite(fichier); }, Horloge::systeme());
    QCoro::waitFor(db->operationsEnAttenteDao().listerEnAttenteFifo(QStringLiteral("b1"), std::nullopt));
    return db;
}

struct Lignes {
    std::vector<ArticlesTableCompanion> articles;
    std::vector<StocksTableCompanion> stocks;
};

Lignes lignes()
{
    Lignes l;
    l.articles.reserve(nombreLignes);
    l.stocks.reserve(nombreLignes);
    for (int i = 0; i < nombreLignes; ++i) {
        // The number is padded to twelve digits: 42 gives "article000000000042". The stock row
        // below uses the same id as its key.
        const QString id = QStringLiteral("article%1").arg(i, 12, 10, QLatin1Char('0'));
        ArticlesTableCompanion a;
        a.id = id;
        a.boutiqueId = QStringLiteral("b1");
        a.type = QStringLiteral("physique");
        a.ref = QStringLiteral("R%1").arg(i);
        a.nom = QStringLiteral("Article %1").arg(i);
        a.categorieId = QStringLiteral("cat1");
        a.statut = QStringLiteral("actif");
        a.prixVenteHt = 1500.0 + i;
        // The explicit optional marks the column as given with a value; an empty one would write
        // NULL, while a field left unset is not written at all.
        a.tarifsJson = std::optional<QString>(QStringLiteral("{}"));
        l.articles.push_back(std::move(a));
        StocksTableCompanion s;
        s.articleId = id;
        s.boutiqueId = QStringLiteral("b1");
        s.qteTotale = double(i);
        s.qteDisponible = double(i);
        l.stocks.push_back(std::move(s));
    }
    return l;
}

// One upsert call per row.
qint64 ligneParLigne(const QString& fichier)
{
    auto db = ouvrir(fichier);
    const Lignes l = lignes();
    QElapsedTimer chrono;
    chrono.start();
    // The transaction body is a plain lambda and cannot await, so it only starts the upserts and
    // keeps their tasks. They are waited for after the transaction call, still within the measured
    // time.
    std::vector<QCoro::Task<>> ecritures;
    // Two tasks per turn of the loop, 20 000 in all; reserving them avoids reallocations while the
    // timer runs.
    ecritures.reserve(2 * nombreLignes);
    QCoro::waitFor(db->transaction([&]() {
        for (int i = 0; i < nombreLignes; ++i) {
            ecritures.push_back(db->articlesDao().upsertArticle(l.articles[size_t(i)]));
            ecritures.push_back(db->stocksDao().upsertStock(l.stocks[size_t(i)]));
        }
    }));
    for (auto& e : ecritures)
        QCoro::waitFor(std::move(e));
    return chrono.elapsed();
}

// One batch upsert per table.
qint64 parLots(const QString& fichier)
{
    auto db = ouvrir(fichier);
    Lignes l = lignes();
    QElapsedTimer chrono;
    chrono.start();
    // Optionals declared outside the lambda let the tasks be created inside the transaction and
    // still be there to wait for afterwards.
    std::optional<QCoro::Task<>> articles;
    std::optional<QCoro::Task<>> stocks;
    QCoro::waitFor(db->transaction([&]() {
        // The rows are moved because nothing reads them afterwards, so no copy of 10 000 rows is
        // added to the measured time.
        articles.emplace(db->articlesDao().upsertArticles(std::move(l.articles)));
        stocks.emplace(db->stocksDao().upsertStocks(std::move(l.stocks)));
    }));
    QCoro::waitFor(std::move(*articles));
    QCoro::waitFor(std::move(*stocks));
    return chrono.elapsed();
}

// Gives the reference time. The timer starts after the script is written, but it does include
// launching the tool process.
qint64 parLOutilSqlite3(const QString& fichier, const QString& script)
{
    ouvrir(fichier); // same schema, then closed
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    QTextStream out(&f);
    // One transaction around all the inserts, as in the other runs; without it SQLite would commit
    // after each statement.
    out << "BEGIN;\n";
    for (int i = 0; i < nombreLignes; ++i) {
        const QString id = QStringLiteral("article%1").arg(i, 12, 10, QLatin1Char('0'));
        out << "INSERT INTO articles_table (id, boutique_id, type, ref, nom, categorie_id, statut, "
               "prix_vente_ht, tarifs_json) "
               "VALUES ('"
            << id << "', 'b1', 'physique', 'R" << i << "', 'Article " << i << "', 'cat1', 'actif', "
            << (1500 + i) << ".0, '{}');\n";
        out << "INSERT INTO stocks_table (article_id, boutique_id, qte_totale, qte_disponible) VALUES ('"
            << id << "', 'b1', " << i << ".0, " << i << ".0);\n";
    }
    out << "COMMIT;\n";
    // Closing the file makes the text stream flush what it still holds, so the tool reads the
    // script up to its COMMIT.
    f.close();
    QProcess p;
    p.setStandardInputFile(script);
    QElapsedTimer chrono;
    chrono.start();
    p.start(QStringLiteral("sqlite3"), {fichier});
    // -1 removes the time limit; the default one of 30 seconds could end the wait before the tool
    // is done.
    p.waitForFinished(-1);
    return chrono.elapsed();
}

} // namespace

// Each run gets its own file in a temporary folder, so each one inserts into empty tables. The
// application object is needed for the event loop on which the coroutines are waited for.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dossier;
    const qint64 parLigne = ligneParLigne(dossier.filePath(QStringLiteral("ligne.sqlite")));
    const qint64 lots = parLots(dossier.filePath(QStringLiteral("lots.sqlite")));
    const qint64 outil = parLOutilSqlite3(dossier.filePath(QStringLiteral("outil.sqlite")),
                                          dossier.filePath(QStringLiteral("lignes.sql")));
    // Time relative to the tool: 300 ms against 150 ms gives 2.00. A tool time of 0 ms gives 0.00
    // instead of a division by zero.
    const auto rapport = [outil](qint64 t) { return outil > 0 ? double(t) / double(outil) : 0.0; };
    std::printf("objets d'accès, une ligne par appel : %lld ms (rapport %.2f)\n"
                "objets d'accès, un lot par table : %lld ms (rapport %.2f)\n"
                "sqlite3 (fichier SQL) : %lld ms\n",
                static_cast<long long>(parLigne), rapport(parLigne), static_cast<long long>(lots),
                rapport(lots), static_cast<long long>(outil));
    return 0;
}
