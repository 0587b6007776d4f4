/*
 * Checks the application theme on real widgets: the shared text styles, the palette, and how combo
 * boxes draw their popup and react to the wheel. initTestCase applies the theme once to the whole
 * application, and the later tests depend on it. They build widgets and read back the resolved
 * fonts, colours and pixels, so a rule that is declared but never reaches a widget makes them
 * fail.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"

class TestTheme final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stylesTexte_data();
    void stylesTexte();
    void varianteSansToucherAuPartage();
    void palette();
    void listeDeroulante();
    void moletteSurListe();
};

void TestTheme::initTestCase()
{
    AppTheme::appliquer();
    // The font has to be registered before a style can resolve to it. If a check fails here, Qt
    // Test skips the remaining tests.
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Poppins")));
    for (const QString& face :
         {QStringLiteral("Regular"), QStringLiteral("Medium"), QStringLiteral("Bold")}) {
        QVERIFY2(QFontDatabase::styles(QStringLiteral("Poppins")).contains(face), qPrintable(face));
    }
}

void TestTheme::stylesTexte_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("taille");
    QTest::addColumn<QFont::Weight>("graisse");
    QTest::addColumn<bool>("colore");
    QTest::newRow("titreGrand") << QStringLiteral("titreGrand") << 32 << QFont::Bold << true;
    QTest::newRow("titre") << QStringLiteral("titre") << 24 << QFont::Bold << true;
    QTest::newRow("sousTitre") << QStringLiteral("sousTitre") << 16 << QFont::Medium << true;
    QTest::newRow("texteCourant") << QStringLiteral("texteCourant") << 14 << QFont::Normal << true;
    QTest::newRow("texteLeger") << QStringLiteral("texteLeger") << 12 << QFont::Normal << true;
    // This style carries no colour of its own, so its row expects none and skips both colour
    // comparisons.
    QTest::newRow("bouton") << QStringLiteral("bouton") << 16 << QFont::Medium << false;
}

// Each shared style, and a label given it through the theme's style sheet, resolve to Poppins at the
// style's pixel size and weight.
void TestTheme::stylesTexte()
{
    QFETCH(QString, nom);
    QFETCH(int, taille);
    QFETCH(QFont::Weight, graisse);
    QFETCH(bool, colore);

    // A row holds just a name, and this map leads from it to the shared style. A new row needs an
    // entry here too, since at() throws for an unknown name.
    const std::map<QString, const StyleTexte*> styles = {
        {QStringLiteral("titreGrand"), &AppTextStyles::titreGrand()},
        {QStringLiteral("titre"), &AppTextStyles::titre()},
        {QStringLiteral("sousTitre"), &AppTextStyles::sousTitre()},
        {QStringLiteral("texteCourant"), &AppTextStyles::texteCourant()},
        {QStringLiteral("texteLeger"), &AppTextStyles::texteLeger()},
        {QStringLiteral("bouton"), &AppTextStyles::bouton()}};
    const StyleTexte& style = *styles.at(nom);
    QCOMPARE(style.nom, nom);
    QCOMPARE(style.taille, taille);
    QCOMPARE(style.graisse, graisse);
    QCOMPARE(style.couleur.has_value(), colore);
    if (colore) {
        QCOMPARE(style.couleur->name(), QStringLiteral("#111827"));
    }

    QWidget page;
    auto* etiquette = new QLabel(QStringLiteral("Texte"), &page);
    appliquerStyleTexte(etiquette, style);
    page.show();
    // Style sheet rules reach a widget when it is polished; forcing that here makes sure the font
    // and palette read below are the final ones.
    etiquette->ensurePolished();
    // QFontInfo describes the font actually found, while QFont repeats what was asked for and
    // would hide a substitution.
    const QFontInfo police(etiquette->font());
    QCOMPARE(police.family(), QStringLiteral("Poppins"));
    QCOMPARE(police.pixelSize(), taille);
    QCOMPARE(police.weight(), int(graisse));
    if (colore) {
        QCOMPARE(etiquette->palette().color(QPalette::WindowText).name(), QStringLiteral("#111827"));
    }
}

void TestTheme::varianteSansToucherAuPartage()
{
    const StyleTexte blanc = AppTextStyles::titre().avecCouleur(Qt::white);
    QCOMPARE(blanc.couleur->name(), QStringLiteral("#ffffff"));
    // The shared style is read again to show that avecCouleur changed a copy and left the original
    // alone.
    QCOMPARE(AppTextStyles::titre().couleur->name(), QStringLiteral("#111827"));

    QLabel etiquette(QStringLiteral("Variante"));
    appliquerStyleTexte(&etiquette, blanc);
    etiquette.ensurePolished();
    QCOMPARE(etiquette.palette().color(QPalette::WindowText).name(), QStringLiteral("#ffffff"));
    // 24 is the size of titre: the variant changes the colour and keeps the rest of the style.
    QCOMPARE(QFontInfo(etiquette.font()).pixelSize(), 24);
}

void TestTheme::palette()
{
    const ThemeApp theme = AppTheme::theme();
    QCOMPARE(theme.palette.color(QPalette::Window).name(), QStringLiteral("#f3f4f6"));
    QCOMPARE(theme.palette.color(QPalette::Base).name(), QStringLiteral("#ffffff"));
    QCOMPARE(theme.palette.color(QPalette::Highlight).name(), QStringLiteral("#1e3a8a"));
    QCOMPARE(theme.palette.color(QPalette::Link).name(), QStringLiteral("#2563eb"));
    QCOMPARE(theme.police.family(), QStringLiteral("Poppins"));
    QCOMPARE(theme.police.pixelSize(), 14);
    // The checks above read the theme's description; this one shows that its palette was also
    // installed in the application.
    QCOMPARE(QApplication::palette().color(QPalette::Window).name(), QStringLiteral("#f3f4f6"));
}

// A combo's popup shows ten rows, and its highlighted entry draws its text in a colour of its own on
// the highlight.
void TestTheme::listeDeroulante()
{
    QComboBox combo;
    // Thirty entries are well over ten rows, so the popup's height comes from its row limit and
    // not from the length of the list.
    for (int i = 0; i < 30; ++i)
        combo.addItem(QStringLiteral("Pays numéro %1").arg(i));
    combo.resize(300, 40);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    QAbstractItemView* vue = combo.view();
    QTRY_VERIFY(vue->isVisible());
    const int ligne = vue->visualRect(combo.model()->index(0, 0)).height();
    QVERIFY(ligne > 0);
    // Integer division ignores a partial row: with rows 30 pixels high, a viewport of 300 to 329
    // pixels counts as ten.
    QCOMPARE(vue->viewport()->height() / ligne, 10);

    // Made current before the grab, so that the first row is painted as highlighted.
    vue->setCurrentIndex(combo.model()->index(0, 0));
    const QImage image = vue->viewport()->grab().toImage();
    const QRect rangee = vue->visualRect(combo.model()->index(0, 0));
    const QColor fond(0x1e3a8a);
    int clairs = 0;
    for (int x = rangee.left(); x < rangee.right(); ++x) {
        const QColor c = image.pixelColor(x, rangee.center().y());
        // The highlight's own lightness is (138 + 30) / 2 = 84 out of 255, far below 200, so a
        // pixel counted here comes from the text.
        if (c.lightness() > 200)
            ++clairs;
    }
    // Sampled near the right edge, beyond the end of the short text, where just the background is
    // painted.
    QVERIFY2(image.pixelColor(rangee.right() - 2, rangee.center().y()) == fond,
             "surlignage aux couleurs du thème");
    QVERIFY2(clairs > 0, "texte clair sur le surlignage");
    combo.hidePopup();
}

// The wheel over a list without focus goes to the form around it; once focused, it changes the value.
void TestTheme::moletteSurListe()
{
    QWidget formulaire;
    auto* combo = new QComboBox(&formulaire);
    auto* autre = new QLineEdit(&formulaire);
    // Moved down so that it does not cover the combo, which sits at the top left.
    autre->move(0, 50);
    for (int i = 0; i < 5; ++i)
        combo->addItem(QStringLiteral("Devise %1").arg(i));
    // A middle entry, so that a turn of the wheel in either direction could change the index.
    combo->setCurrentIndex(2);
    formulaire.show();
    QVERIFY(QTest::qWaitForWindowExposed(&formulaire));
    // Focus goes to the other field, which makes sure that the combo does not hold it for the
    // first turn.
    autre->setFocus();
    const auto tourner = [combo] {
        // An angle of -120 is one notch downwards, which moves a combo to its next entry.
        // sendEvent delivers it before returning, so the index can be read right after.
        QWheelEvent molette(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(combo, &molette);
    };
    tourner();
    QCOMPARE(combo->currentIndex(), 2);
    // The wheel must not give the combo focus either, or a second notch would change the value.
    QVERIFY(!combo->hasFocus());
    combo->setFocus();
    tourner();
    // The same notch now counts: the index goes from 2 to 3.
    QCOMPARE(combo->currentIndex(), 3);
}

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
