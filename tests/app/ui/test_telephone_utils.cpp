/*
 * Pins down the phone number rules as tables: each _data slot fills rows, and Qt Test runs the
 * slot of the same name once per row to compare the result with the expected value. The country
 * list underlies the rest, since a number starting with + is split into code and subscriber by the
 * codes listed there, and an unlisted code such as +44 stays unsplit. In most tables an empty
 * optional stands for no number, as input and as result.
 */
#include <QTest>

#include "app/core/constants/app_countries.h"
#include "app/core/utils/texte/telephone_utils.h"
#include "app/core/utils/texte/whatsapp_utils.h"

using namespace Qt::StringLiterals;
using Optionnel = std::optional<QString>;

class TestTelephoneUtils final : public QObject
{
    Q_OBJECT

private slots:
    void listeDesPays();
    void normaliserTelephone_data();
    void normaliserTelephone();
    void chiffresPourLien_data();
    void chiffresPourLien();
    void variantes_data();
    void variantes();
    void analyseWhatsapp_data();
    void analyseWhatsapp();
};

void TestTelephoneUtils::listeDesPays()
{
    const auto& liste = AppCountry::liste();
    QCOMPARE(liste.size(), 17);
    QCOMPARE(liste.first().nom, QStringLiteral("Cameroun"));
    QCOMPARE(liste.first().indicatif, QStringLiteral("+237"));
    // A flag is written as two regional indicator symbols, here C and M, the letters of the
    // country code.
    QCOMPARE(liste.first().drapeau, QString::fromUcs4(U"\U0001F1E8\U0001F1F2"));
    QCOMPARE(liste.at(13).nom, QStringLiteral("France"));
    QCOMPARE(liste.at(13).indicatif, QStringLiteral("+33"));
    QCOMPARE(liste.last().nom, QStringLiteral("République centrafricaine"));
    QCOMPARE(liste.last().drapeau, QString::fromUcs4(U"\U0001F1E8\U0001F1EB"));
    // No code begins another one, so the first match is the only match.
    for (const AppCountry& a : liste) {
        for (const AppCountry& b : liste) {
            // A code begins with itself, so an entry is not compared with itself. Both loops cover
            // the whole list, so each pair is tested in both directions.
            if (!(a == b)) {
                QVERIFY2(!b.indicatif.startsWith(a.indicatif),
                         qPrintable(a.nom + QStringLiteral(" / ") + b.nom));
            }
        }
    }
}

void TestTelephoneUtils::normaliserTelephone_data()
{
    QTest::addColumn<Optionnel>("texte");
    QTest::addColumn<Optionnel>("attendu");
    QTest::newRow("aucun texte") << Optionnel() << Optionnel();
    // Without blanks and hyphens the text is 237 followed by 0699123456; dropping the 0 after the
    // code leaves 237699123456.
    QTest::newRow("code, 0 et abonne avec blancs et tirets")
        << Optionnel(u" +237 0 6-99 12 34 56 "_s) << Optionnel(u"237699123456"_s);
    QTest::newRow("code sans 0") << Optionnel(u"+237699123456"_s) << Optionnel(u"237699123456"_s);
    // The subscriber part 00612 loses one zero and becomes 0612, which gives 330612.
    QTest::newRow("un seul 0 retire") << Optionnel(u"+33 006 12"_s) << Optionnel(u"330612"_s);
    // Here the 0 is the whole subscriber part, so removing it would leave the code alone.
    QTest::newRow("0 seul apres le code garde") << Optionnel(u"+237 0"_s) << Optionnel(u"2370"_s);
    // Without a + no code is looked for, so the leading 0 belongs to the number.
    QTest::newRow("numero local garde son 0") << Optionnel(u"06.99-12 34"_s) << Optionnel(u"06991234"_s);
    // Since 44 is not recognised as a code, the 0 behind it is an ordinary digit and stays.
    QTest::newRow("code hors liste") << Optionnel(u"+44 07 700"_s) << Optionnel(u"4407700"_s);
    // Text without a digit gives an empty optional, not an empty string.
    QTest::newRow("sans chiffre") << Optionnel(u"+ - ()"_s) << Optionnel();
    QTest::newRow("texte vide") << Optionnel(u""_s) << Optionnel();
}

void TestTelephoneUtils::normaliserTelephone()
{
    QFETCH(Optionnel, texte);
    QFETCH(Optionnel, attendu);
    // The :: is needed: inside the class, the plain name would find the test slot instead of the
    // function under test.
    QCOMPARE(::normaliserTelephone(texte), attendu);
}

void TestTelephoneUtils::chiffresPourLien_data()
{
    QTest::addColumn<Optionnel>("texte");
    // Codes, written without their +, after which the 0 must stay in the link.
    QTest::addColumn<QStringList>("zeroConserve");
    QTest::addColumn<Optionnel>("attendu");
    QTest::newRow("code qui garde le 0")
        << Optionnel(u"+225 07 08 09 10 11"_s) << QStringList{u"225"_s} << Optionnel(u"2250708091011"_s);
    // The same set as above, but 237 is not in it, so the 0 goes as in normaliserTelephone.
    QTest::newRow("code qui ne garde pas le 0")
        << Optionnel(u"+237 06 99 12 34 56"_s) << QStringList{u"225"_s} << Optionnel(u"237699123456"_s);
    // Being in the set changes nothing here: with no + the digits are taken as they stand.
    QTest::newRow("sans plus, normalise")
        << Optionnel(u"225 07 08"_s) << QStringList{u"225"_s} << Optionnel(u"2250708"_s);
    QTest::newRow("aucun texte") << Optionnel() << QStringList{u"225"_s} << Optionnel();
    QTest::newRow("blancs seuls") << Optionnel(u"   "_s) << QStringList{} << Optionnel();
}

void TestTelephoneUtils::chiffresPourLien()
{
    QFETCH(Optionnel, texte);
    QFETCH(QStringList, zeroConserve);
    QFETCH(Optionnel, attendu);
    QCOMPARE(::chiffresPourLien(texte, QSet<QString>(zeroConserve.cbegin(), zeroConserve.cend())), attendu);
}

void TestTelephoneUtils::variantes_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QStringList>("attendu");
    // One number in four spellings: with or without the 0, each with or without a blank after the
    // code. The order counts, since the lists are compared element by element.
    const QStringList quatre{u"+237699123456"_s, u"+2370699123456"_s, u"+237 699123456"_s,
                             u"+237 0699123456"_s};
    QTest::newRow("code et abonne avec blancs") << u"+237 699 12 34 56"_s << quatre;
    QTest::newRow("code, 0 et abonne avec blancs") << u"+237 0699 12 34 56"_s << quatre;
    // With no known code to split off, here and in the next row, the one variant is the text
    // without its blanks.
    QTest::newRow("sans plus") << u" 0699 12 34 56 "_s << QStringList{u"0699123456"_s};
    QTest::newRow("code hors liste") << u"+44 7700 900"_s << QStringList{u"+447700900"_s};
    QTest::newRow("blancs seuls") << u" \t  "_s << QStringList{};
}

void TestTelephoneUtils::variantes()
{
    QFETCH(QString, texte);
    QFETCH(QStringList, attendu);
    QCOMPARE(variantesTelephonePourRecherche(texte), attendu);
}

void TestTelephoneUtils::analyseWhatsapp_data()
{
    QTest::addColumn<Optionnel>("texte");
    QTest::addColumn<EtatNumeroWhatsapp>("etat");
    QTest::addColumn<Optionnel>("chiffres");
    QTest::addColumn<Optionnel>("lien");
    using E = EtatNumeroWhatsapp;
    QTest::newRow("aucun texte") << Optionnel() << E::absent << Optionnel() << Optionnel();
    QTest::newRow("texte vide") << Optionnel(u""_s) << E::absent << Optionnel() << Optionnel();
    QTest::newRow("plus seul") << Optionnel(u"+"_s) << E::absent << Optionnel() << Optionnel();
    QTest::newRow("sans plus") << Optionnel(u"237699123456"_s) << E::sansIndicatif << Optionnel()
                               << Optionnel();
    // 237 and 1234 make 7 digits, too few even though the code is in the list.
    QTest::newRow("7 chiffres") << Optionnel(u"+237 1234"_s) << E::sansIndicatif << Optionnel()
                                << Optionnel();
    QTest::newRow("code hors liste") << Optionnel(u"+44 7700 900 123"_s) << E::sansIndicatif << Optionnel()
                                     << Optionnel();
    QTest::newRow("valide") << Optionnel(u"+237 699 12 34 56"_s) << E::valide << Optionnel(u"237699123456"_s)
                            << Optionnel(u"https://wa.me/237699123456"_s);
    // 3 digits of code and 13 of subscriber make 16, one more than the next row's accepted 15.
    QTest::newRow("16 chiffres") << Optionnel(u"+237 6991234567890"_s) << E::sansIndicatif << Optionnel()
                                 << Optionnel();
    // The length is judged after the 0 is removed: 3 + 13 = 16 digits typed, 15 left, so the
    // number is valid.
    QTest::newRow("16 chiffres dont le 0 retire")
        << Optionnel(u"+237 0699123456789"_s) << E::valide << Optionnel(u"237699123456789"_s)
        << Optionnel(u"https://wa.me/237699123456789"_s);
    // The same subscriber digits behind 225, whose 0 stays: 16 digits remain and the number is
    // refused.
    QTest::newRow("16 chiffres, 0 conserve")
        << Optionnel(u"+225 0699123456789"_s) << E::sansIndicatif << Optionnel() << Optionnel();
}

void TestTelephoneUtils::analyseWhatsapp()
{
    QFETCH(Optionnel, texte);
    QFETCH(EtatNumeroWhatsapp, etat);
    QFETCH(Optionnel, chiffres);
    QFETCH(Optionnel, lien);
    // 225 is the code that keeps its 0 for the whole table; the last row depends on it.
    const AnalyseWhatsapp analyse = analyserNumeroWhatsapp(texte, {u"225"_s});
    QCOMPARE(analyse.etat, etat);
    QCOMPARE(analyse.chiffres, chiffres);
    QCOMPARE(analyse.lien(), lien);
}

QTEST_GUILESS_MAIN(TestTelephoneUtils)
#include "test_telephone_utils.moc"
