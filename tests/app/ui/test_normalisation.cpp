/*
 * Runs two search normalisation functions on the same text and compares each with its own expected
 * form, since they agree on most letters but not on all.
 */
#include <QTest>

#include "app/core/utils/texte/recherche_utils.h"
#include "app/core/utils/texte/text_normalization.h"

using namespace Qt::StringLiterals;

class TestNormalisation final : public QObject
{
    Q_OBJECT

private slots:
    void deuxFormes_data();
    void deuxFormes();
};

void TestNormalisation::deuxFormes_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("textNormalization");
    QTest::addColumn<QString>("rechercheUtils");
    QTest::newRow("toutes les lettres repliees")
        << u"àáâãäå èéêë ìíîï òóôõö ùúûü ç ñ"_s << u"aaaaaa eeee iiii ooooo uuuu c n"_s
        << u"aaaaaa eeee iiii ooooo uuuu c n"_s;
    QTest::newRow("majuscules accentuees") << u"ÈÉÇÑÀ Élodie"_s << u"eecna elodie"_s << u"eecna elodie"_s;
    // The one row where the forms differ: the first function turns "ýÿ" into "yy", the second only
    // lowers the case.
    QTest::newRow("y accentues") << u"ýÿ Ÿ"_s << u"yy y"_s << u"ýÿ ÿ"_s;
    QTest::newRow("blancs et ponctuation gardes")
        << u"  Crème-brûlée, 12 €  "_s << u"  creme-brulee, 12 €  "_s << u"  creme-brulee, 12 €  "_s;
    // Ligatures and special letters are lowercased but not split, so "Œ" becomes "œ" and not "oe".
    QTest::newRow("autres lettres gardees") << u"Œuvre ß ø æ"_s << u"œuvre ß ø æ"_s << u"œuvre ß ø æ"_s;
}

void TestNormalisation::deuxFormes()
{
    QFETCH(QString, texte);
    QFETCH(QString, textNormalization);
    QFETCH(QString, rechercheUtils);
    // The fetched variable shares its name with the namespace; before "::" the compiler ignores
    // variables, so the call still resolves.
    QCOMPARE(textNormalization::normaliserPourRecherche(texte), textNormalization);
    QCOMPARE(rechercheUtils::normaliserPourRecherche(texte), rechercheUtils);
}

QTEST_APPLESS_MAIN(TestNormalisation)
#include "test_normalisation.moc"
