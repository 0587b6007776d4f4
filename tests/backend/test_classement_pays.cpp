/*
 * Feeds classerPays a stored country code and a stored country text, and compares both the class
 * and the code it returns with the expected pair. The rows go from a code already present, through
 * names converted directly or by correction, to texts that give no code. Qt Test runs classement()
 * once for each row that classement_data() adds.
 */
#include <QTest>

#include "backend/functions/administration/classement_pays.h"

using namespace Qt::StringLiterals;

// How the country-code migration classifies one stored country.
class TestClassementPays final : public QObject
{
    Q_OBJECT

private slots:
    void classement_data();
    void classement();
};

void TestClassementPays::classement_data()
{
    QTest::addColumn<QString>("paysCode");
    QTest::addColumn<std::optional<QString>>("pays");
    QTest::addColumn<ClassePays>("classe");
    QTest::addColumn<QString>("code");
    // Literals of known length: Qt reads the length of a zero-terminated UTF-16 text in aligned words,
    // and crashes on an empty u"" that the linker placed at an odd address.
    const auto texte = [](const QString& t) { return std::optional<QString>(t); };
    // The text alone would be inconnu, as the "inconnu" row shows, so this row proves that an
    // existing code is looked at first. The result's code stays empty and does not repeat GA.
    QTest::newRow("déjà codé") << QStringLiteral("GA") << texte(u"Atlantide"_s) << ClassePays::dejaConverti
                               << QString();
    QTest::newRow("table officielle")
        << QString() << texte(u"Cameroun"_s) << ClassePays::converti << QStringLiteral("CM");
    QTest::newRow("majuscules et apostrophe courbe")
        << QString() << texte(u"CÔTE D’IVOIRE"_s) << ClassePays::converti << QStringLiteral("CI");
    QTest::newRow("correction RDC") << QString() << texte(u" rdc "_s) << ClassePays::corrige
                                    << QStringLiteral("CD");
    QTest::newRow("correction Congo Kinshasa")
        << QString() << texte(u"Congo-Kinshasa"_s) << ClassePays::corrige << QStringLiteral("CD");
    QTest::newRow("correction Centrafrique")
        << QString() << texte(u"Centrafrique"_s) << ClassePays::corrige << QStringLiteral("CF");
    QTest::newRow("correction Ivory Coast")
        << QString() << texte(u"Ivory Coast"_s) << ClassePays::corrige << QStringLiteral("CI");
    // Blank and empty texts both fall back to CM and count as corrections.
    QTest::newRow("vide") << QString() << texte(u"  "_s) << ClassePays::corrige << QStringLiteral("CM");
    QTest::newRow("absent") << QString() << texte(u""_s) << ClassePays::corrige << QStringLiteral("CM");
    QTest::newRow("ambigu") << QString() << texte(u"congo"_s) << ClassePays::ambigu << QString();
    QTest::newRow("inconnu") << QString() << texte(u"Atlantide"_s) << ClassePays::inconnu << QString();
    // An empty optional is not an empty text: it gives inconnu and no code, where u"" gives CM.
    QTest::newRow("pas un texte") << QString() << std::optional<QString>() << ClassePays::inconnu
                                  << QString();
}

void TestClassementPays::classement()
{
    QFETCH(QString, paysCode);
    QFETCH(std::optional<QString>, pays);
    QFETCH(ClassePays, classe);
    QFETCH(QString, code);
    const ClassementPays resultat = classerPays(paysCode, pays);
    QCOMPARE(resultat.classe, classe);
    QCOMPARE(resultat.code, code);
}

// No application object is created, so the tested code must not need an event loop.
QTEST_APPLESS_MAIN(TestClassementPays)
#include "test_classement_pays.moc"
