/*
 * Checks the kit's buttons by what they draw and what they do. Buttons are rendered to an image
 * and a pixel is compared with an expected colour, within 3 levels per channel. Synthetic clicks
 * and key presses are counted through the action callback, or through a signal spy for the scan
 * button. A test with a `_data` twin runs once per row, and QFETCH must name each column with the
 * type it was added with. The theme is applied once, before the first test, since the expected
 * colours depend on it.
 */
#include <memory>

#include <QDialog>
#include <QSignalSpy>
#include <QTest>

#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"

namespace
{

// The colour drawn at the button's left padding, away from its label and its border.
QColor couleurMarge(BoutonApp& bouton)
{
    // grab() renders the widget into a pixmap, and the sample point follows the image's size: a
    // 120 × 40 image is read at x = 120 / 10 + 3 = 15, y = 20.
    const QImage image = bouton.grab().toImage();
    return image.pixelColor(image.width() / 10 + 3, image.height() / 2);
}

// Largest gap over the three channels, alpha ignored: (98, 118, 166) against (100, 118, 165) gives
// 2.
int ecart(const QColor& a, const QColor& b)
{
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

class TestBoutons final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void sansActionEstompe_data();
    void sansActionEstompe();
    void bordureSecondaire_data();
    void bordureSecondaire();
    void entreeAppuie_data();
    void entreeAppuie();
    void scanJamaisDeclenche();
};

void TestBoutons::sansActionEstompe_data()
{
    QTest::addColumn<QString>("genre");
    // The fill expected at full opacity; the faded colour is computed from it in the test.
    QTest::addColumn<QColor>("fond");
    QTest::newRow("primaire") << QStringLiteral("primaire") << QColor(0x1E3A8A);
    QTest::newRow("secondaire") << QStringLiteral("secondaire") << QColor(Qt::white);
    QTest::newRow("accent") << QStringLiteral("accent") << QColor(0xF2B705);
}

// Without an action the button is disabled, does nothing on a click and is drawn at 40 % opacity over
// what lies under it; given an action, it is drawn in full and runs the action.
void TestBoutons::sansActionEstompe()
{
    QFETCH(QString, genre);
    QFETCH(QColor, fond);
    QWidget page;
    // Declared after page, so it is destroyed first and detaches itself from its parent. In the
    // reverse order page would delete the button and the pointer would delete it again.
    std::unique_ptr<BoutonApp> bouton;
    if (genre == u"primaire") {
        bouton = std::make_unique<PrimaryButton>(QStringLiteral("Valider"), nullptr, &page);
    } else if (genre == u"secondaire") {
        bouton = std::make_unique<SecondaryButton>(QStringLiteral("Annuler"), nullptr, &page);
    } else {
        bouton = std::make_unique<AccentButton>(QStringLiteral("Accepter"), nullptr, &page);
    }
    // No layout manages the button, so its size is set by hand before sampling.
    bouton->resize(bouton->sizeHint());
    page.show();
    QVERIFY(bouton->sizeHint().height() > 28);

    QVERIFY(!bouton->isEnabled());
    QCOMPARE(bouton->opacite(), 0.4);
    const QColor estompe = couleurMarge(*bouton);
    const QColor dessous = bouton->palette().color(QPalette::Window);
    // Source-over blend of one channel: a fill of 30 over a backdrop of 255 gives 0.4 × 30 + 0.6 ×
    // 255 = 165.
    const auto melange = [](float a, float b) { return 0.4f * a + 0.6f * b; };
    const QColor attendu =
        QColor::fromRgbF(melange(fond.redF(), dessous.redF()), melange(fond.greenF(), dessous.greenF()),
                         melange(fond.blueF(), dessous.blueF()));
    QVERIFY2(ecart(estompe, attendu) <= 3,
             qPrintable(estompe.name() + QStringLiteral(" ≠ ") + attendu.name()));

    int clics = 0;
    // Clicked before any action exists; the count of 1 checked further down belongs to the second
    // click alone.
    QTest::mouseClick(bouton.get(), Qt::LeftButton);
    bouton->definirAction([&clics] { ++clics; });
    QVERIFY(bouton->isEnabled());
    QVERIFY2(ecart(couleurMarge(*bouton), fond) <= 3, qPrintable(couleurMarge(*bouton).name()));
    QTest::mouseClick(bouton.get(), Qt::LeftButton);
    QCOMPARE(clics, 1);

    // Disabled by its screen while it keeps its action: faded, and a click does nothing.
    bouton->setEnabled(false);
    QCOMPARE(bouton->opacite(), 0.4);
    QVERIFY2(ecart(couleurMarge(*bouton), estompe) <= 3, qPrintable(couleurMarge(*bouton).name()));
    QTest::mouseClick(bouton.get(), Qt::LeftButton);
    QCOMPARE(clics, 1);
    // Enabled again first, so that the disabled state checked at the end comes from removing the
    // action and not from this earlier setEnabled(false).
    bouton->setEnabled(true);

    bouton->definirAction(nullptr);
    QTest::mouseClick(bouton.get(), Qt::LeftButton);
    QCOMPARE(clics, 1);
    QVERIFY(!bouton->isEnabled());
}

void TestBoutons::bordureSecondaire_data()
{
    QTest::addColumn<bool>("danger");
    QTest::addColumn<QColor>("couleur");
    QTest::newRow("ordinaire") << false << QColor(CouleursApp::secondaire);
    QTest::newRow("danger") << true << QColor(CouleursApp::erreur);
}

// The outlined button's border and label: the secondary colour, or red for a rejection.
void TestBoutons::bordureSecondaire()
{
    QFETCH(bool, danger);
    QFETCH(QColor, couleur);
    QWidget page;
    // An empty action is still an action: with nullptr the button would be disabled and its border
    // blended at 40 %, which would not match the expected colour.
    const auto action = [] {};
    SecondaryButton* bouton = danger ? SecondaryButton::danger(QStringLiteral("Rejeter"), action, &page)
                                     : new SecondaryButton(QStringLiteral("Rejeter"), action, &page);
    bouton->resize(bouton->sizeHint());
    page.show();
    const QImage image = bouton->grab().toImage();
    // Column 0 at mid-height lies on the left border, not on the fill.
    const QColor bord = image.pixelColor(0, image.height() / 2);
    QVERIFY2(ecart(bord, couleur) <= 3, qPrintable(bord.name() + QStringLiteral(" ≠ ") + couleur.name()));
}

void TestBoutons::entreeAppuie_data()
{
    // The key travels as an int and is cast back to Qt::Key when it is sent.
    QTest::addColumn<int>("touche");
    QTest::addColumn<Qt::KeyboardModifiers>("modificateurs");
    QTest::addColumn<bool>("avecAction");
    QTest::addColumn<int>("appuis");
    QTest::newRow("Entrée") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true << 1;
    // The keypad's Enter arrives with KeypadModifier set, so a handler accepting only an empty
    // modifier set would fail this row, while one ignoring modifiers would fail the Ctrl row.
    QTest::newRow("Entrée du pavé") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true
                                    << 1;
    QTest::newRow("Ctrl+Entrée") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << true
                                 << 0;
    QTest::newRow("sans action") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false << 0;
}

// A dialog of kit buttons answers the keyboard: Enter on the focused button runs its action, once.
void TestBoutons::entreeAppuie()
{
    QFETCH(int, touche);
    QFETCH(Qt::KeyboardModifiers, modificateurs);
    QFETCH(bool, avecAction);
    QFETCH(int, appuis);
    QDialog dialogue;
    int compte = 0;
    auto* bouton = new PrimaryButton(QStringLiteral("Créer"), nullptr, &dialogue);
    if (avecAction)
        bouton->definirAction([&compte] { ++compte; });
    dialogue.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialogue));
    bouton->setFocus();
    QTest::keyClick(bouton, Qt::Key(touche), modificateurs);
    // The exact count matters: QDialog itself answers Enter by clicking its default button, if it
    // has one, so a press handled twice would give 2.
    QCOMPARE(compte, appuis);
    // Enter must not have accepted or closed the dialog either.
    QVERIFY(dialogue.isVisible());
}

void TestBoutons::scanJamaisDeclenche()
{
    BarcodeScanButton bouton;
    QSignalSpy scans(&bouton, &BarcodeScanButton::codeScanne);
    QCOMPARE(bouton.toolTip(),
             QStringLiteral("Scan indisponible sur cette plateforme — saisie manuelle uniquement"));
    bouton.show();
    QVERIFY(!bouton.isEnabled());
    // An explicit request to enable is refused: the button stays disabled, and the click that
    // follows emits no signal.
    bouton.setEnabled(true);
    QVERIFY(!bouton.isEnabled());
    QTest::mouseClick(&bouton, Qt::LeftButton);
    QCOMPARE(scans.size(), 0);
}

// The Q_OBJECT class lives in this .cpp, so its moc output is included after the declaration;
// without it the meta-object would be undefined at link time.
QTEST_MAIN(TestBoutons)
#include "test_boutons.moc"
