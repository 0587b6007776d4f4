// Run by hand: 10 000 article rows and 10 000 stock rows upserted in one transaction through the
// access objects, against the same rows inserted by the sqlite3 tool from a SQL file.

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <vector>

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/local/daos/stocks_dao.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/system/horloge.h"

namespace {

constexpr int nombreLignes = 10000;

std::unique_ptr<AppDatabase> ouvrir(const QString& fichier)
{
    auto db = std::make_unique<AppDatabase>([fichier]() { return ConnexionSqlite(fichier); }, Horloge::systeme());
    QCoro::waitFor(db->operationsEnAttenteDao().listerEnAttenteFifo(QStringLiteral("b1"), std::nullopt));
    return db;
}

qint64 parLesAccesObjets(const QString& fichier)
{
    auto db = ouvrir(fichier);
    QElapsedTimer chrono;
    chrono.start();
    std::vector<QCoro::Task<>> ecritures;
    ecritures.reserve(2 * nombreLignes);
    QCoro::waitFor(db->transaction([&]() {
        for (int i = 0; i < nombreLignes; ++i) {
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
            a.tarifsJson = std::optional<QString>(QStringLiteral("{}"));
            ecritures.push_back(db->articlesDao().upsertArticle(a));
            StocksTableCompanion s;
            s.articleId = id;
            s.boutiqueId = QStringLiteral("b1");
            s.qteTotale = double(i);
            s.qteDisponible = double(i);
            ecritures.push_back(db->stocksDao().upsertStock(s));
        }
    }));
    for (auto& e : ecritures)
        QCoro::waitFor(std::move(e));
    return chrono.elapsed();
}

qint64 parLOutilSqlite3(const QString& fichier, const QString& script)
{
    ouvrir(fichier);  // same schema, then closed
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    QTextStream out(&f);
    out << "BEGIN;\n";
    for (int i = 0; i < nombreLignes; ++i) {
        const QString id = QStringLiteral("article%1").arg(i, 12, 10, QLatin1Char('0'));
        out << "INSERT INTO articles_table (id, boutique_id, type, ref, nom, categorie_id, statut, prix_vente_ht, tarifs_json) "
               "VALUES ('" << id << "', 'b1', 'physique', 'R" << i << "', 'Article " << i << "', 'cat1', 'actif', "
            << (1500 + i) << ".0, '{}');\n";
        out << "INSERT INTO stocks_table (article_id, boutique_id, qte_totale, qte_disponible) VALUES ('" << id
            << "', 'b1', " << i << ".0, " << i << ".0);\n";
    }
    out << "COMMIT;\n";
    f.close();
    QProcess p;
    p.setStandardInputFile(script);
    QElapsedTimer chrono;
    chrono.start();
    p.start(QStringLiteral("sqlite3"), {fichier});
    p.waitForFinished(-1);
    return chrono.elapsed();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dossier;
    const qint64 acces = parLesAccesObjets(dossier.filePath(QStringLiteral("acces.sqlite")));
    const qint64 outil = parLOutilSqlite3(dossier.filePath(QStringLiteral("outil.sqlite")), dossier.filePath(QStringLiteral("lignes.sql")));
    std::printf("objets d'accès : %lld ms\nsqlite3 (fichier SQL) : %lld ms\nrapport : %.2f\n", static_cast<long long>(acces),
        static_cast<long long>(outil), outil > 0 ? double(acces) / double(outil) : 0.0);
    return 0;
}
