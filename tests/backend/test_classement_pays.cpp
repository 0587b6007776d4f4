#include <QTest>

#include "backend/functions/classement_pays.h"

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
    const auto texte = [](const char16_t* t) { return std::optional<QString>(QString::fromUtf16(t)); };
    QTest::newRow("déjà codé") << QStringLiteral("GA") << texte(u"Atlantide") << ClassePays::dejaConverti
                               << QString();
    QTest::newRow("table officielle")
        << QString() << texte(u"Cameroun") << ClassePays::converti << QStringLiteral("CM");
    QTest::newRow("majuscules et apostrophe courbe")
        << QString() << texte(u"CÔTE D’IVOIRE") << ClassePays::converti << QStringLiteral("CI");
    QTest::newRow("correction RDC") << QString() << texte(u" rdc ") << ClassePays::corrige
                                    << QStringLiteral("CD");
    QTest::newRow("correction Congo Kinshasa")
        << QString() << texte(u"Congo-Kinshasa") << ClassePays::corrige << QStringLiteral("CD");
    QTest::newRow("correction Centrafrique")
        << QString() << texte(u"Centrafrique") << ClassePays::corrige << QStringLiteral("CF");
    QTest::newRow("correction Ivory Coast")
        << QString() << texte(u"Ivory Coast") << ClassePays::corrige << QStringLiteral("CI");
    QTest::newRow("vide") << QString() << texte(u"  ") << ClassePays::corrige << QStringLiteral("CM");
    QTest::newRow("absent") << QString() << texte(u"") << ClassePays::corrige << QStringLiteral("CM");
    QTest::newRow("ambigu") << QString() << texte(u"congo") << ClassePays::ambigu << QString();
    QTest::newRow("inconnu") << QString() << texte(u"Atlantide") << ClassePays::inconnu << QString();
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

QTEST_APPLESS_MAIN(TestClassementPays)
#include "test_classement_pays.moc"
