/*
 * Checks the rule that says when a treasury movement may be given the motive of VAT paid over to
 * the State, and the functions that turn motive and account codes into labels. They are called
 * directly with plain values, so the test needs no shop, server or event loop.
 */
#include <QTest>

#include "app/core/utils/money/motifs_tresorerie.h"

// The treasury's accounts and motives.
class TestMotifsTresorerie : public QObject
{
    Q_OBJECT

private slots:
    void tvaPossible_data();
    void tvaPossible();
    void libelles();
};

void TestMotifsTresorerie::tvaPossible_data()
{
    QTest::addColumn<bool>("tva");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("possible");
    // The two accepted cases: an outgoing movement to the administration, with VAT, from either
    // the till or the bank. The next three rows each change one condition, and the last one swaps
    // source and destination.
    QTest::newRow("caisse → administration") << true << "sortie"
                                             << "caisse"
                                             << "administration" << true;
    QTest::newRow("bancaire → administration") << true << "sortie"
                                               << "bancaire"
                                               << "administration" << true;
    QTest::newRow("sans TVA") << false << "sortie"
                              << "caisse"
                              << "administration" << false;
    QTest::newRow("entrée") << true << "entree"
                            << "caisse"
                            << "administration" << false;
    QTest::newRow("caisse → bancaire") << true << "sortie"
                                       << "caisse"
                                       << "bancaire" << false;
    QTest::newRow("administration → caisse") << true << "sortie"
                                             << "administration"
                                             << "caisse" << false;
}

void TestMotifsTresorerie::tvaPossible()
{
    QFETCH(bool, tva);
    QFETCH(QString, type);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(bool, possible);
    // The function takes the destination before the source, the reverse of the columns. Both are
    // strings, so a swap would compile and show up only in the results.
    QCOMPARE(motifTvaReverseePossible(tva, destination, source, type), possible);
}

void TestMotifsTresorerie::libelles()
{
    // A missing motive and an empty one both give no label, not an empty label.
    QCOMPARE(libelleMotifTresorerie(std::nullopt), std::nullopt);
    QCOMPARE(libelleMotifTresorerie(QString()), std::nullopt);
    QCOMPARE(libelleMotifTresorerie(QStringLiteral("tva_reversee")),
             std::optional<QString>(QStringLiteral("TVA reversée à l'État")));
    // An unknown code comes back unchanged, so a motive without a label can still be shown.
    QCOMPARE(libelleMotifTresorerie(QStringLiteral("autre")),
             std::optional<QString>(QStringLiteral("autre")));
    QCOMPARE(libelleCompteTresorerie(QStringLiteral("bancaire")), QStringLiteral("Compte bancaire"));
    // Accounts follow the same fallback, but return a plain string because an account is always
    // given.
    QCOMPARE(libelleCompteTresorerie(QStringLiteral("coffre")), QStringLiteral("coffre"));
}

QTEST_APPLESS_MAIN(TestMotifsTresorerie)
#include "test_motifs_tresorerie.moc"
