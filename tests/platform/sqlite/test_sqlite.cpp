/*
 * Exercises a SQLite wrapper against real databases, held in memory or in files of a temporary
 * directory that is renewed before each test. A test opens a ConnexionSqlite, prepares
 * RequeteSqlite statements from it, binds values, then either runs a write with executer() or
 * walks the rows with etape() and reads columns of the current row. Parameters are numbered from 1
 * and columns from 0. Failures arrive as ErreurSqlite exceptions, and a TransactionSqlite that
 * leaves its scope without valider() undoes its work.
 */
#include <limits>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/copie_en_ligne.h"
#include "platform/sqlite/erreur_sqlite.h"
#include "platform/sqlite/requete_sqlite.h"
#include "platform/sqlite/transaction_sqlite.h"

class TestSqlite : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void liaisonEtLectureDeChaqueType_data();
    void liaisonEtLectureDeChaqueType();
    void parametresNommesEtLierTout();
    void requeteEnCacheEstReinitialisee();
    void erreursPortentLeCodeEtLeTexte();
    void uneSeuleInstructionParRequete();
    void transactionValideeOuAnnuleeALaDestruction();
    void transactionsImbriqueesParPointDeSauvegarde();
    void versionUtilisateurPersiste();
    void walEtDeplacement();
    void copieEnLigneDUnEtatValide();

private:
    // Only builds a path and creates nothing, so a name such as absent/x.db points into a folder
    // that does not exist. Needs the directory made by init().
    QString fichier(const QString& nom) const { return m_dossier->filePath(nom); }
    // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder;
    // databases opened there must be closed by then, as they are when the test function returns.
    std::unique_ptr<QTemporaryDir> m_dossier;
};

void TestSqlite::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    // A failure here makes Qt Test skip the test function, which would otherwise work on invalid
    // paths.
    QVERIFY(m_dossier->isValid());
}

void TestSqlite::liaisonEtLectureDeChaqueType_data()
{
    // The rows carry a case number instead of a value because the values have different C++ types.
    // The numbers must match the cases of both switches in the test.
    QTest::addColumn<int>("genre");
    QTest::newRow("entier max") << 0;
    QTest::newRow("entier min") << 1;
    QTest::newRow("reel") << 2;
    QTest::newRow("texte accentue") << 3;
    QTest::newRow("octets avec zero") << 4;
    QTest::newRow("nul") << 5;
    QTest::newRow("octets vides") << 6;
    QTest::newRow("texte vide non nul") << 7;
}

void TestSqlite::liaisonEtLectureDeChaqueType()
{
    QFETCH(int, genre);
    ConnexionSqlite c(QStringLiteral(":memory:"));
    // The column has no declared type, so SQLite applies no conversion and typeof(v) reports the
    // type that was really bound.
    c.executerScript(QStringLiteral("CREATE TABLE t(v);"));
    RequeteSqlite ins = c.preparer(QStringLiteral("INSERT INTO t(v) VALUES (?)"));
    // The explicit length keeps all four bytes: built from the pointer alone, the array would stop
    // at the zero byte after the a.
    const QByteArray octets("a\0b\xff", 4);
    switch (genre) {
    case 0:
        // The 64-bit limits reveal any detour through int or double; 2^63 - 1, for instance, has
        // no exact double.
        ins.lier(1, std::numeric_limits<qint64>::max());
        break;
    case 1:
        ins.lier(1, std::numeric_limits<qint64>::min());
        break;
    case 2:
        ins.lier(1, 0.1);
        break;
    case 3:
        ins.lier(1, QStringLiteral("Café « crème » 😀"));
        break;
    case 4:
        ins.lierOctets(1, octets);
        break;
    case 5:
        ins.lier(1, nullptr);
        break;
    case 6:
        // This array is null as well as empty, yet it must be stored as a blob of zero bytes and
        // not as NULL.
        ins.lierOctets(1, QByteArray());
        break;
    case 7:
        // Converting an empty literal gives a string that is empty but not null, unlike QString(),
        // so SQLite must receive text of length zero.
        ins.lier(1, QString(QLatin1String("")));
        break;
    }
    // executer() returns the number of rows changed.
    QCOMPARE(ins.executer(), 1);
    RequeteSqlite sel = c.preparer(QStringLiteral("SELECT v, typeof(v) FROM t"));
    QVERIFY(sel.etape());
    switch (genre) {
    case 0:
        QCOMPARE(sel.entier(0), std::numeric_limits<qint64>::max());
        QCOMPARE(sel.typeColonne(0), RequeteSqlite::TypeColonne::Entier);
        break;
    case 1:
        QCOMPARE(sel.entier(0), std::numeric_limits<qint64>::min());
        break;
    case 2:
        // QCOMPARE allows a small relative difference between doubles, so this checks the value
        // and not every bit.
        QCOMPARE(sel.reel(0), 0.1);
        QCOMPARE(sel.typeColonne(0), RequeteSqlite::TypeColonne::Reel);
        break;
    case 3:
        QCOMPARE(sel.texte(0), QStringLiteral("Café « crème » 😀"));
        break;
    case 4:
        QCOMPARE(sel.octets(0), octets);
        QCOMPARE(sel.typeColonne(0), RequeteSqlite::TypeColonne::Octets);
        break;
    case 5:
        QVERIFY(sel.estNul(0));
        // A NULL reads as an empty optional, which keeps it apart from a stored 0 or an empty
        // text.
        QVERIFY(!sel.entierOptionnel(0));
        QVERIFY(!sel.texteOptionnel(0));
        break;
    case 6:
        // The size alone proves little, since a NULL could also read as zero bytes; typeof settles
        // it.
        QCOMPARE(sel.texte(1), QStringLiteral("blob"));
        QCOMPARE(sel.octets(0).size(), 0);
        break;
    case 7:
        QCOMPARE(sel.texte(1), QStringLiteral("text"));
        break;
    }
    // A single row was inserted, so the second step reports the end.
    QVERIFY(!sel.etape());
}

void TestSqlite::parametresNommesEtLierTout()
{
    ConnexionSqlite c(QStringLiteral(":memory:"));
    c.executerScript(QStringLiteral("CREATE TABLE t(a INTEGER, b TEXT, c REAL);"));
    // lierTout() binds its arguments in order from parameter 1. The bind calls return the
    // statement, so the temporary can be bound and run within one expression.
    c.preparer(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"))
        .lierTout(1, QStringLiteral("x"), 2.5)
        .executer();
    RequeteSqlite ins = c.preparer(QStringLiteral("INSERT INTO t VALUES (:a, :b, :c)"));
    // Names include their colon, and an empty optional binds NULL.
    ins.lier(":a", 2).lier(":b", QStringLiteral("y")).lier(":c", std::optional<double>{});
    ins.executer();
    // The table has no integer primary key, so this is the implicit rowid of the second row.
    QCOMPARE(c.dernierIdInsere(), 2);
    QVERIFY_THROWS_EXCEPTION(ErreurSqlite, ins.lier(":inconnu", 1));
    // A value is data, never SQL.
    c.preparer(QStringLiteral("INSERT INTO t(b) VALUES (?)"))
        .lier(1, QStringLiteral("'); DROP TABLE t; --"))
        .executer();
    // The comparison c IS NULL yields 1 or 0, so its sum counts the NULLs: the second row bound
    // one, the third left the column out, hence 2 out of 3. Had the text been run as SQL, the
    // table would be gone and this query would fail.
    RequeteSqlite n = c.preparer(QStringLiteral("SELECT count(*), sum(c IS NULL) FROM t"));
    QVERIFY(n.etape());
    QCOMPARE(n.entier(0), 3);
    QCOMPARE(n.entier(1), 2);
}

void TestSqlite::requeteEnCacheEstReinitialisee()
{
    ConnexionSqlite c(QStringLiteral(":memory:"));
    c.executerScript(QStringLiteral("CREATE TABLE t(a); INSERT INTO t VALUES (1), (2), (3);"));
    const QString sql = QStringLiteral("SELECT a FROM t WHERE a >= ? ORDER BY a");
    // The reference points to a statement shared by everyone who asks for the same SQL, so taking
    // it again also resets it under the first holder.
    RequeteSqlite& r = c.requeteEnCache(sql);
    r.lier(1, 2);
    QVERIFY(r.etape());
    QCOMPARE(r.entier(0), 2);
    // Taken again mid-way: starts over with cleared parameters (NULL matches nothing).
    RequeteSqlite& r2 = c.requeteEnCache(sql);
    QCOMPARE(&r, &r2);
    QVERIFY(!r2.etape());
    // The statement has just run to its end, yet it accepts a new value without an explicit reset
    // and starts from the first row.
    r2.lier(1, 1);
    QVERIFY(r2.etape());
    QCOMPARE(r2.entier(0), 1);
}

void TestSqlite::erreursPortentLeCodeEtLeTexte()
{
    ConnexionSqlite c(QStringLiteral(":memory:"));
    c.executerScript(QStringLiteral("CREATE TABLE t(a PRIMARY KEY);"));
    try {
        // Preparing is enough to raise a syntax error; nothing has to be executed.
        c.preparer(QStringLiteral("SELEC 1"));
        QFAIL("pas d'erreur");
    } catch (const ErreurSqlite& e) {
        QVERIFY(e.message().contains(QStringLiteral("syntax error")));
    }
    c.preparer(QStringLiteral("INSERT INTO t VALUES (1)")).executer();
    RequeteSqlite r = c.preparer(QStringLiteral("INSERT INTO t VALUES (1)"));
    try {
        r.executer();
        QFAIL("pas d'erreur");
    } catch (const ErreurSqlite& e) {
        QVERIFY(e.estContrainte());
        // SQLite words a duplicate primary key as a UNIQUE failure, and the exception keeps that
        // text.
        QVERIFY(e.message().contains(QStringLiteral("UNIQUE")));
    }
    // The statement stays usable after a failed step.
    QVERIFY_THROWS_EXCEPTION(ErreurSqlite, r.executer());
    RequeteSqlite p = c.preparer(QStringLiteral("INSERT INTO t VALUES (?)"));
    // The value 1 is already in the table. The same statement, bound to 2, must then succeed on
    // the next line.
    QVERIFY_THROWS_EXCEPTION(ErreurSqlite, p.lier(1, 1).executer());
    QCOMPARE(p.lier(1, 2).executer(), 1);
    QVERIFY_THROWS_EXCEPTION(ErreurSqlite, p.lier(2, 1)); // out of range
    // SQLite creates a missing file but not a missing folder, so opening fails.
    QVERIFY_THROWS_EXCEPTION(ErreurSqlite, ConnexionSqlite(fichier(QStringLiteral("absent/x.db"))));
    QVERIFY_THROWS_EXCEPTION(ErreurSqlite, c.executerScript(QStringLiteral("CREATE TABLE t(b);")));
}

void TestSqlite::uneSeuleInstructionParRequete()
{
    ConnexionSqlite c(QStringLiteral(":memory:"));
    // SQLite compiles the first statement and leaves the rest aside; a remainder that is not blank
    // is refused instead of being silently ignored.
    QVERIFY_THROWS_EXCEPTION(ErreurSqlite, c.preparer(QStringLiteral("SELECT 1; SELECT 2")));
    QVERIFY_THROWS_EXCEPTION(ErreurSqlite, c.preparer(QStringLiteral("  ")));
    c.preparer(QStringLiteral("SELECT 1;  ")); // trailing blanks are fine
}

void TestSqlite::transactionValideeOuAnnuleeALaDestruction()
{
    ConnexionSqlite c(fichier(QStringLiteral("t.db")));
    c.executerScript(QStringLiteral("CREATE TABLE t(a);"));
    // Counts through the same connection, which also sees its own uncommitted rows, so the counts
    // below are taken once the transaction is over.
    auto compter = [&c] {
        RequeteSqlite r = c.preparer(QStringLiteral("SELECT count(*) FROM t"));
        r.etape();
        return r.entier(0);
    };
    {
        TransactionSqlite tx(c);
        QVERIFY(c.enTransaction());
        c.preparer(QStringLiteral("INSERT INTO t VALUES (1)")).executer();
        tx.valider();
    }
    QVERIFY(!c.enTransaction());
    QCOMPARE(compter(), 1);
    try {
        TransactionSqlite tx(c);
        c.preparer(QStringLiteral("INSERT INTO t VALUES (2)")).executer();
        // Unwinding destroys tx before the handler is entered, so the rollback is done by the time
        // the count is taken.
        throw std::runtime_error("échec au milieu");
    } catch (const std::runtime_error&) {
    }
    QVERIFY(!c.enTransaction());
    QCOMPARE(compter(), 1);
    {
        TransactionSqlite tx(c, TransactionSqlite::Genre::Differee);
        c.preparer(QStringLiteral("INSERT INTO t VALUES (3)")).executer();
        // An explicit rollback closes the transaction at once, and the destructor then has nothing
        // left to undo.
        tx.annuler();
        QVERIFY(!tx.estOuverte());
    }
    QCOMPARE(compter(), 1);
}

void TestSqlite::transactionsImbriqueesParPointDeSauvegarde()
{
    ConnexionSqlite c(QStringLiteral(":memory:"));
    c.executerScript(QStringLiteral("CREATE TABLE t(a);"));
    {
        // SQLite does not nest BEGIN, so a transaction opened inside this one relies on a
        // savepoint.
        TransactionSqlite externe(c);
        c.preparer(QStringLiteral("INSERT INTO t VALUES (1)")).executer();
        {
            TransactionSqlite interne(c);
            c.preparer(QStringLiteral("INSERT INTO t VALUES (2)")).executer();
        } // rolled back to its savepoint only
        {
            TransactionSqlite interne(c);
            c.preparer(QStringLiteral("INSERT INTO t VALUES (3)")).executer();
            // Validating the inner level merely keeps row 3 in the outer transaction; it becomes
            // permanent with externe.valider().
            interne.valider();
        }
        QVERIFY(c.enTransaction());
        externe.valider();
    }
    RequeteSqlite r = c.preparer(QStringLiteral("SELECT group_concat(a) FROM t"));
    r.etape();
    QCOMPARE(r.texte(0), QStringLiteral("1,3"));
}

void TestSqlite::versionUtilisateurPersiste()
{
    const QString f = fichier(QStringLiteral("v.db"));
    {
        // The inner scope closes the first connection, so the 6 read afterwards comes from the
        // file. A new database starts at 0.
        ConnexionSqlite c(f);
        QCOMPARE(c.versionUtilisateur(), 0);
        c.definirVersionUtilisateur(6);
    }
    ConnexionSqlite c(f);
    QCOMPARE(c.versionUtilisateur(), 6);
}

void TestSqlite::walEtDeplacement()
{
    ConnexionSqlite::Options o;
    o.journalWal = true;
    o.synchroneNormal = true;
    // Uses a file because an in-memory database cannot switch to WAL.
    ConnexionSqlite c(fichier(QStringLiteral("w.db")), o);
    RequeteSqlite r = c.preparer(QStringLiteral("PRAGMA journal_mode"));
    QVERIFY(r.etape());
    QCOMPARE(r.texte(0), QStringLiteral("wal"));
    r = c.preparer(QStringLiteral("SELECT 42"));
    // The statement was prepared before the move and must still run after it, so it cannot depend
    // on c still holding the database.
    ConnexionSqlite deplacee(std::move(c));
    QVERIFY(r.etape());
    QCOMPARE(r.entier(0), 42);
    QCOMPARE(deplacee.chemin(), fichier(QStringLiteral("w.db")));
}

// The copy holds what was committed when it was made, not a writer's open transaction, and stands alone
// (rollback journal, no -wal), while the writer goes on and commits afterwards.
void TestSqlite::copieEnLigneDUnEtatValide()
{
    ConnexionSqlite::Options o;
    o.journalWal = true;
    ConnexionSqlite ecrivain(fichier(QStringLiteral("source.db")), o);
    ecrivain.executerScript(
        QStringLiteral("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1), (2), (3);"));
    // Row 4 stays uncommitted and the write lock is held during the copy; in WAL mode readers
    // carry on with the last committed state.
    ecrivain.executerScript(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO t VALUES (4);"));

    ConnexionSqlite::Options lecture;
    lecture.mode = ConnexionSqlite::Mode::LectureSeule;
    // A second connection is needed: ecrivain would see its own uncommitted row.
    ConnexionSqlite source(fichier(QStringLiteral("source.db")), lecture);
    copierBaseEnLigne(source, fichier(QStringLiteral("copie.db")));
    ecrivain.executerScript(QStringLiteral("COMMIT;"));

    ConnexionSqlite copie(fichier(QStringLiteral("copie.db")));
    RequeteSqlite r = copie.preparer(QStringLiteral("SELECT count(*), sum(n) FROM t"));
    QVERIFY(r.etape());
    QCOMPARE(r.entier(0), 3);
    // The committed rows give 1 + 2 + 3 = 6; with row 4 the results would be 4 and 10.
    QCOMPARE(r.entier(1), 6);
    r = copie.preparer(QStringLiteral("PRAGMA journal_mode"));
    QVERIFY(r.etape());
    // WAL mode is recorded in the database file, so a copy that had kept it would report wal here.
    QCOMPARE(r.texte(0), QStringLiteral("delete"));
    QVERIFY(!QFile::exists(fichier(QStringLiteral("copie.db-wal"))));

    QVERIFY_THROWS_EXCEPTION(ErreurSqlite,
                             copierBaseEnLigne(source, fichier(QStringLiteral("absent/copie.db"))));
}

// Everything here is synchronous, so no application object or event loop is needed.
QTEST_APPLESS_MAIN(TestSqlite)
#include "test_sqlite.moc"
