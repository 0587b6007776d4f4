/*
 * Exercises a labelled text field and a phone field through their named child widgets, typing keys
 * as a user would and reading the results back. The phone cases check both directions: how an
 * initial value is split into a country and a local number, and how code and number are joined
 * again in the signal sent on a change. Countries are looked up by name in the application's own
 * list, so the expectations depend on the entries it holds.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/core/constants/app_countries.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_phone_field.h"
#include "app/presentation/widgets/champs/app_text_field.h"

using namespace Qt::StringLiterals;

namespace
{

// The result refers to an element of the list, not to a copy, so it relies on liste() handing out
// storage that outlives this call.
const AppCountry& paysNomme(const QString& nom)
{
    for (const AppCountry& pays : AppCountry::liste()) {
        if (pays.nom == nom) {
            return pays;
        }
    }
    // Ends the process, so a misspelled name in a data row stops the whole run instead of failing
    // one row. It also stands in for a return value.
    qFatal("pays inconnu");
}

} // namespace

class TestChampsFormulaire final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void champTexte();
    void telephoneEtatInitial_data();
    void telephoneEtatInitial();
    void telephoneSortie();
    void telephoneListeEtDesactivation();
};

void TestChampsFormulaire::champTexte()
{
    AppTextField champ(QStringLiteral("Nom"));
    auto* saisie = champ.findChild<QLineEdit*>(QStringLiteral("saisie"));
    auto* erreur = champ.findChild<QLabel*>(QStringLiteral("erreur"));
    QCOMPARE(champ.findChild<QLabel*>(QStringLiteral("libelle"))->text(), QStringLiteral("Nom"));
    champ.definirIndication(QStringLiteral("Votre nom"));
    QCOMPARE(saisie->placeholderText(), QStringLiteral("Votre nom"));
    // isVisible() is true only once the ancestors are shown too, so the field must be on screen
    // before the error label is checked.
    champ.show();

    QTest::keyClicks(saisie, QStringLiteral("Awa"));
    QCOMPARE(champ.texte(), QStringLiteral("Awa"));
    QVERIFY(erreur->isHidden());

    champ.definirErreur(QStringLiteral("Champ requis"));
    QVERIFY(erreur->isVisible());
    QCOMPARE(erreur->text(), QStringLiteral("Champ requis"));
    // The error is also set as a dynamic property on the input itself, apart from the text in the
    // label.
    QCOMPARE(saisie->property("erreur").toBool(), true);
    champ.definirErreur(std::nullopt);
    QVERIFY(erreur->isHidden());

    champ.definirSaisieMasquee(true);
    QCOMPARE(saisie->echoMode(), QLineEdit::Password);

    champ.setEnabled(false);
    // A disabled widget ignores key events, so "xyz" must leave the earlier "Awa" in place.
    QTest::keyClicks(saisie, QStringLiteral("xyz"));
    QCOMPARE(champ.texte(), QStringLiteral("Awa"));
}

void TestChampsFormulaire::telephoneEtatInitial_data()
{
    QTest::addColumn<QString>("paysInitial");
    QTest::addColumn<QString>("valeurInitiale");
    QTest::addColumn<QString>("paysAttendu");
    QTest::addColumn<QString>("numeroAttendu");
    // The code and the blank after it are both removed: "+237 699123456" leaves "699123456".
    QTest::newRow("code, blanc et abonne")
        << u"Cameroun"_s << u"+237 699123456"_s << u"Cameroun"_s << u"699123456"_s;
    // The code in the value wins over the country passed in. Outer blanks go, while those inside
    // the number stay.
    QTest::newRow("code d'un autre pays")
        << u"Cameroun"_s << u"  +33 6 12 34 56 78 "_s << u"France"_s << u"6 12 34 56 78"_s;
    // No listed country matches, so the given country is kept and the whole value dropped, not
    // just its code.
    QTest::newRow("code hors liste") << u"Cameroun"_s << u"+44 7700 900123"_s << u"Cameroun"_s << QString();
    // Without a leading code the digits are not taken over at all, even though they could pass for
    // a local number.
    QTest::newRow("sans code") << u"Sénégal"_s << u"699123456"_s << u"Sénégal"_s << QString();
    QTest::newRow("vide") << u"Gabon"_s << u"   "_s << u"Gabon"_s << QString();
    // A code alone is enough to switch the country; the number then starts empty.
    QTest::newRow("code seul") << u"Cameroun"_s << u"+221"_s << u"Sénégal"_s << QString();
}

void TestChampsFormulaire::telephoneEtatInitial()
{
    QFETCH(QString, paysInitial);
    QFETCH(QString, valeurInitiale);
    QFETCH(QString, paysAttendu);
    QFETCH(QString, numeroAttendu);
    AppPhoneField champ(paysNomme(paysInitial), valeurInitiale);
    QCOMPARE(champ.paysSelectionne().nom, paysAttendu);
    QCOMPARE(champ.findChild<QLineEdit*>(QStringLiteral("numero"))->text(), numeroAttendu);
}

void TestChampsFormulaire::telephoneSortie()
{
    AppPhoneField champ(paysNomme(QStringLiteral("Cameroun")));
    QSignalSpy sorties(&champ, &AppPhoneField::numeroModifie);
    champ.show();
    auto* numero = champ.findChild<QLineEdit*>(QStringLiteral("numero"));
    auto* pays = champ.findChild<QComboBox*>(QStringLiteral("pays"));

    QTest::keyClicks(numero, QStringLiteral(" 69"));
    // One signal per typed character: the blank, "6" and "9" make three. The blank adds nothing to
    // the number, so the first signal carries the bare code "+237".
    QCOMPARE(sorties.size(), 3);
    QCOMPARE(sorties.at(0).at(0).toString(), QStringLiteral("+237"));
    QCOMPARE(sorties.last().at(0).toString(), QStringLiteral("+23769"));

    // The combo box holds the countries in list order, so a list index serves as a combo index.
    pays->setCurrentIndex(int(AppCountry::liste().indexOf(paysNomme(QStringLiteral("France")))));
    // A country change sends exactly one more signal and keeps the typed digits: "69" goes from
    // "+23769" to "+3369".
    QCOMPARE(sorties.size(), 4);
    QCOMPARE(sorties.last().at(0).toString(), QStringLiteral("+3369"));
    QCOMPARE(champ.numeroComplet(), QStringLiteral("+3369"));
}

void TestChampsFormulaire::telephoneListeEtDesactivation()
{
    AppPhoneField champ(paysNomme(QStringLiteral("Cameroun")));
    QCOMPARE(champ.findChild<QLabel*>(QStringLiteral("libelle"))->text(), QStringLiteral("Téléphone"));
    auto* numero = champ.findChild<QLineEdit*>(QStringLiteral("numero"));
    QCOMPARE(numero->placeholderText(), QStringLiteral("Numéro"));
    auto* pays = champ.findChild<QComboBox*>(QStringLiteral("pays"));
    QCOMPARE(pays->count(), 17);
    // Flag (emoji or the two letters), a space, the code.
    QVERIFY(pays->itemText(0).endsWith(QStringLiteral(" +237")));
    // " +237" is five characters long, so removing five from the end leaves the flag alone.
    const QString drapeau = pays->itemText(0).chopped(5);
    QVERIFY2(drapeau == AppCountry::liste().first().drapeau || drapeau == QStringLiteral("CM"),
             qPrintable(drapeau));

    champ.setEnabled(false);
    QVERIFY(!numero->isEnabled());
    QVERIFY(!pays->isEnabled());
}

QTEST_MAIN(TestChampsFormulaire)
#include "test_champs_formulaire.moc"
