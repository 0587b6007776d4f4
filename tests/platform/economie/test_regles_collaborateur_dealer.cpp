/*
 * Probes the three checks made before a dealer collaborator is created: email, name and password.
 * The tests sit on each side of every length limit and of the rules on blanks, which differ
 * between the fields. The checks are plain functions returning a bool, so no setup is needed.
 */
#include <QTest>

#include "platform/economie/regles_collaborateur_dealer.h"

// The creation rules of a dealer collaborator at their bounds.
class TestReglesCollaborateurDealer final : public QObject
{
    Q_OBJECT

private slots:
    void email_data();
    void email();
    void nomEtMotDePasse();
};

void TestReglesCollaborateurDealer::email_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("valide");
    QTest::newRow("simple") << QStringLiteral("awa@exemple.com") << true;
    // Blanks around the address are tolerated, but a blank or a tab inside it is refused further
    // down.
    QTest::newRow("espaces autour") << QStringLiteral("  awa@exemple.com ") << true;
    // The domain "b.c." has a dot that is neither its first nor its last character, and that is
    // enough, even though it also ends with one.
    QTest::newRow("point avant la fin du domaine") << QStringLiteral("a@b.c.") << true;
    // "@exemple.com" has 12 characters, so 242 + 12 = 254, the longest length accepted; the next
    // row has one more.
    QTest::newRow("254 caractères") << QString(242, QLatin1Char('a')) + QStringLiteral("@exemple.com")
                                    << true;
    QTest::newRow("255 caractères") << QString(243, QLatin1Char('a')) + QStringLiteral("@exemple.com")
                                    << false;
    QTest::newRow("rien avant @") << QStringLiteral("@exemple.com") << false;
    QTest::newRow("deux @") << QStringLiteral("a@b@exemple.com") << false;
    QTest::newRow("sans @") << QStringLiteral("exemple.com") << false;
    QTest::newRow("espace intérieur") << QStringLiteral("a wa@exemple.com") << false;
    QTest::newRow("tabulation") << QStringLiteral("awa@exem\tple.com") << false;
    QTest::newRow("domaine sans point") << QStringLiteral("awa@exemple") << false;
    // The single dot opens the domain here and closes it in the next row, so neither counts as a
    // dot between two parts.
    QTest::newRow("point en tête du domaine") << QStringLiteral("awa@.com") << false;
    QTest::newRow("point seul en fin") << QStringLiteral("awa@com.") << false;
    QTest::newRow("vide") << QString() << false;
}

void TestReglesCollaborateurDealer::email()
{
    QFETCH(QString, email);
    QFETCH(bool, valide);
    QCOMPARE(ReglesCollaborateurDealer::emailValide(email), valide);
}

void TestReglesCollaborateurDealer::nomEtMotDePasse()
{
    using namespace ReglesCollaborateurDealer;
    // One letter is enough once the blanks around it are ignored; blanks alone are refused below.
    QVERIFY(nomValide(QStringLiteral("  A  ")));
    // 100 characters is the upper limit for a name, and 101 is refused.
    QVERIFY(nomValide(QString(100, QLatin1Char('n'))));
    QVERIFY(!nomValide(QString(101, QLatin1Char('n'))));
    QVERIFY(!nomValide(QStringLiteral("   ")));
    // Six spaces pass: a password is not trimmed, so blanks count towards its length, which must
    // lie between 6 and 128.
    QVERIFY(motDePasseValide(QStringLiteral("      ")));
    QVERIFY(motDePasseValide(QString(128, QLatin1Char('x'))));
    QVERIFY(!motDePasseValide(QStringLiteral("12345")));
    QVERIFY(!motDePasseValide(QString(129, QLatin1Char('x'))));
}

QTEST_APPLESS_MAIN(TestReglesCollaborateurDealer)
#include "test_regles_collaborateur_dealer.moc"
