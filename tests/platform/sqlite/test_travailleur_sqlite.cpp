/*
 * Checks that database work sent to a TravailleurSqlite runs in order on one connection, and that
 * results and exceptions come back through QCoro tasks. A test gives the worker a function that
 * opens the connection, sends lambdas with executer(), then blocks in QCoro::waitFor(), which runs
 * an event loop so that answers can arrive. Expected failures go through erreurDe() and
 * relancer(), which throw them again in the test. For watched queries, Collecte stores what the
 * stream delivers, and attendreFile() acts as a barrier before checking that nothing more came.
 */
#include <memory>
#include <vector>

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/erreur_sqlite.h"
#include "platform/sqlite/requete_sqlite.h"
#include "platform/sqlite/requete_surveillee.h"
#include "platform/sqlite/travailleur_sqlite.h"
#include "platform/values/erreur.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// Values received from a stream, while the subscription lives.
template <typename T> struct Collecte {
    std::vector<T> valeurs;
    std::exception_ptr erreur;
    // Declared last so that it is destroyed first, before the members its callbacks write to.
    Abonnement abonnement;

    explicit Collecte(const Flux<T>& flux)
    {
        // The callbacks hold the address of this object, so a Collecte must not be copied or moved
        // once built.
        abonnement = flux.ecouter([this](const T& v) { valeurs.push_back(v); },
                                  [this](std::exception_ptr e) { erreur = e; });
    }
};

int compter(ConnexionSqlite& c, const QString& table)
{
    // A table name cannot be a bound parameter, hence the concatenation; pass fixed names only.
    RequeteSqlite r = c.preparer(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    r.etape();
    return static_cast<int>(r.entier(0));
}

} // namespace

class TestTravailleurSqlite : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void resultatsDansLOrdreEtErreursTransmises();
    void ouvertureRateeEchoueEtReessaie();
    void requeteSurveilleeSuitSesTablesSeulement();
    void ecrituresPendantUneLectureRelancentUneFois();
    void transactionToutOuRien_data();
    void transactionToutOuRien();
    void fermerFaitEchouerLaSuite();

private:
    std::unique_ptr<TravailleurSqlite> travailleur();
    // A statement answered after every statement sent before it.
    void attendreFile(TravailleurSqlite& t);

    std::unique_ptr<QTemporaryDir> m_dossier;
    // Counts the calls of the opening function, to show that one connection serves many tasks.
    int m_ouvertures = 0;
};

void TestTravailleurSqlite::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dossier->isValid());
    m_ouvertures = 0;
}

std::unique_ptr<TravailleurSqlite> TestTravailleurSqlite::travailleur()
{
    const QString chemin = m_dossier->filePath(QStringLiteral("t.sqlite"));
    // The function captures this, so the worker must not outlive the test object. The path is
    // copied, and the schema uses IF NOT EXISTS because the file may be opened more than once.
    return std::make_unique<TravailleurSqlite>([this, chemin]() {
        ++m_ouvertures;
        ConnexionSqlite c(chemin);
        c.executerScript(QStringLiteral("CREATE TABLE IF NOT EXISTS a(k TEXT PRIMARY KEY, v INTEGER);"
                                        "CREATE TABLE IF NOT EXISTS b(k TEXT PRIMARY KEY);"));
        return c;
    });
}

void TestTravailleurSqlite::attendreFile(TravailleurSqlite& t)
{
    // The returned 0 means nothing: since work is answered in order, getting this answer proves
    // that everything sent earlier is finished.
    QCoro::waitFor(t.executer<int>([](ConnexionSqlite&) { return 0; }));
}

void TestTravailleurSqlite::resultatsDansLOrdreEtErreursTransmises()
{
    auto t = travailleur();
    std::vector<QCoro::Task<int>> taches;
    for (int i = 0; i < 50; ++i) {
        // i is captured by value because the lambda may run after the loop has moved on.
        taches.push_back(t->executer<int>([i](ConnexionSqlite& c) {
            RequeteSqlite r = c.preparer(QStringLiteral("INSERT INTO a(k, v) VALUES (?, ?)"));
            r.lierTout(QString::number(i), i);
            r.executer();
            // Counting in the same piece of work as the insert exposes the order: task 7 gets 8
            // only if the seven before it have run and none after it has.
            return compter(c, QStringLiteral("a"));
        }));
    }
    for (int i = 0; i < 50; ++i)
        QCOMPARE(QCoro::waitFor(std::move(taches[i])), i + 1);
    QCOMPARE(m_ouvertures, 1);

    // Key 0 was inserted by the first task, so this breaks the primary key. The exception must
    // reach the caller with its type, or estContrainte() could not be called.
    auto doublon = t->executer<void>(
        [](ConnexionSqlite& c) { c.executerScript(QStringLiteral("INSERT INTO a(k, v) VALUES ('0', 0);")); });
    try {
        relancer(QCoro::waitFor(erreurDe(std::move(doublon))));
        QFAIL("la contrainte aurait dû échouer");
    } catch (const ErreurSqlite& e) {
        QVERIFY(e.estContrainte());
    }
}

void TestTravailleurSqlite::ouvertureRateeEchoueEtReessaie()
{
    int essais = 0;
    const QString chemin = m_dossier->filePath(QStringLiteral("o.sqlite"));
    TravailleurSqlite t([&essais, chemin]() {
        // The first opening throws and the second succeeds. The failure goes to the task that
        // needed the connection, and the next task triggers a new attempt instead of finding the
        // worker stuck, hence 2 tries in all.
        if (++essais == 1)
            throw Erreur(QStringLiteral("dossier absent"));
        return ConnexionSqlite(chemin);
    });
    QVERIFY_THROWS_EXCEPTION(
        Erreur, relancer(QCoro::waitFor(erreurDe(t.executer<int>([](ConnexionSqlite&) { return 1; })))));
    QCOMPARE(QCoro::waitFor(t.executer<int>([](ConnexionSqlite&) { return 2; })), 2);
    QCOMPARE(essais, 2);
}

void TestTravailleurSqlite::requeteSurveilleeSuitSesTablesSeulement()
{
    auto t = travailleur();
    // The listed tables decide which writes run the query again. The first result comes without
    // any write.
    Collecte<int> a(requeteSurveillee<int>(
        *t, {QStringLiteral("a")}, [](ConnexionSqlite& c) { return compter(c, QStringLiteral("a")); }));
    QTRY_COMPARE(a.valeurs.size(), size_t(1));
    QCOMPARE(a.valeurs.back(), 0);

    QCoro::waitFor(t->executer<void>(
        [](ConnexionSqlite& c) { c.executerScript(QStringLiteral("INSERT INTO b VALUES ('x');")); }));
    // Gives a rerun wrongly caused by the write to b the time to be answered before the size is
    // checked.
    attendreFile(*t);
    QCOMPARE(a.valeurs.size(), size_t(1));

    QCoro::waitFor(t->executer<void>(
        [](ConnexionSqlite& c) { c.executerScript(QStringLiteral("INSERT INTO a VALUES ('x', 1);")); }));
    QTRY_COMPARE(a.valeurs.size(), size_t(2));
    QCOMPARE(a.valeurs.back(), 1);

    // A read is not a write.
    attendreFile(*t);
    // The first wait is the read under test; this second one leaves time for a rerun it might have
    // caused to show up.
    attendreFile(*t);
    QCOMPARE(a.valeurs.size(), size_t(2));

    a.abonnement.annuler();
    // Table a really changes here, from one row to none, so only the cancelled subscription
    // explains why no value is added.
    QCoro::waitFor(
        t->executer<void>([](ConnexionSqlite& c) { c.executerScript(QStringLiteral("DELETE FROM a;")); }));
    attendreFile(*t);
    QCOMPARE(a.valeurs.size(), size_t(2));
}

void TestTravailleurSqlite::ecrituresPendantUneLectureRelancentUneFois()
{
    auto t = travailleur();
    Collecte<int> a(requeteSurveillee<int>(
        *t, {QStringLiteral("a")}, [](ConnexionSqlite& c) { return compter(c, QStringLiteral("a")); }));
    // The first value must be in before the writes start, so that it is not confused with a rerun.
    QTRY_COMPARE(a.valeurs.size(), size_t(1));
    std::vector<QCoro::Task<>> ecritures;
    for (int i = 0; i < 5; ++i) {
        ecritures.push_back(t->executer<void>([i](ConnexionSqlite& c) {
            RequeteSqlite r = c.preparer(QStringLiteral("INSERT INTO a(k, v) VALUES (?, 0)"));
            r.lier(1, QString::number(i));
            r.executer();
        }));
    }
    for (auto& e : ecritures)
        QCoro::waitFor(std::move(e));
    // Intermediate counts may be skipped, but the last state must be delivered: 5 rows.
    QTRY_COMPARE(a.valeurs.back(), 5);
    // Lets a late rerun arrive. The bound below is the first value plus two runs, which makes 3.
    attendreFile(*t);
    // The first write starts a run; the four others, made while it runs, add a single one.
    QVERIFY(a.valeurs.size() <= 3);
}

void TestTravailleurSqlite::transactionToutOuRien_data()
{
    QTest::addColumn<bool>("avecErreur");
    QTest::newRow("toutes valides") << false;
    QTest::newRow("une en echec") << true;
}

void TestTravailleurSqlite::transactionToutOuRien()
{
    QFETCH(bool, avecErreur);
    auto t = travailleur();
    std::vector<QCoro::Task<>> taches;
    // The work sent inside this callback belongs to the transaction. The callback captures taches
    // by reference, so the vector must outlive it.
    auto transaction = t->transaction([&]() {
        for (int i = 0; i < 10; ++i) {
            // In the failing row, the eighth insert reuses key 1, already taken at i == 1, so
            // seven good inserts precede the failure.
            const QString cle = (avecErreur && i == 7) ? QStringLiteral("1") : QString::number(i);
            taches.push_back(t->executer<void>([cle](ConnexionSqlite& c) {
                RequeteSqlite r = c.preparer(QStringLiteral("INSERT INTO a(k, v) VALUES (?, 0)"));
                r.lier(1, cle);
                r.executer();
            }));
        }
    });
    if (avecErreur) {
        QVERIFY_THROWS_EXCEPTION(ErreurSqlite, relancer(QCoro::waitFor(erreurDe(std::move(transaction)))));
        // Even the tasks whose own insert succeeded must report an error, because their rows were
        // rolled back with the rest.
        for (auto& tache : taches)
            QVERIFY_THROWS_EXCEPTION(ErreurSqlite, relancer(QCoro::waitFor(erreurDe(std::move(tache)))));
    } else {
        QCoro::waitFor(std::move(transaction));
        for (auto& tache : taches)
            QCoro::waitFor(std::move(tache));
    }
    // All ten rows or none: a count such as 7 would mean that the inserts before the failure were
    // kept.
    QCOMPARE(
        QCoro::waitFor(t->executer<int>([](ConnexionSqlite& c) { return compter(c, QStringLiteral("a")); })),
        avecErreur ? 0 : 10);
}

void TestTravailleurSqlite::fermerFaitEchouerLaSuite()
{
    auto t = travailleur();
    auto ecriture = t->executer<void>(
        [](ConnexionSqlite& c) { c.executerScript(QStringLiteral("INSERT INTO a VALUES ('x', 1);")); });
    // Called while the write may still be queued: work sent before closing is completed, work sent
    // after it fails.
    t->fermer();
    QCoro::waitFor(std::move(ecriture));
    QVERIFY_THROWS_EXCEPTION(
        ErreurSqlite,
        relancer(QCoro::waitFor(erreurDe(t->executer<int>([](ConnexionSqlite&) { return 0; })))));
    // Reads the file through a separate connection, which shows that the write was committed and
    // not merely answered.
    ConnexionSqlite relue(m_dossier->filePath(QStringLiteral("t.sqlite")));
    QCOMPARE(compter(relue, QStringLiteral("a")), 1);
}

// The tasks need an event loop, hence a core application, but no graphical one.
QTEST_GUILESS_MAIN(TestTravailleurSqlite)
#include "test_travailleur_sqlite.moc"
