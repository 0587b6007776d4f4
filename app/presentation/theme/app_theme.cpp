/*
 * Assembles the application's look from the shared colours and text styles and installs it on the
 * running QApplication. Three builders each return a piece of style sheet text; theme() joins them
 * to the palette and the default font in one value, and appliquer() registers the fonts before
 * handing that value to Qt. An event filter installed at the same time decides which wheel events
 * reach drop-down lists. appliquer() works through qApp, so the application object must exist
 * first. fondEcran() stands apart and changes the palette of a single widget.
 */
#include "app/presentation/theme/app_theme.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QStringList>
#include <QWidget>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"

namespace
{

using CouleursApp::nomCss;

// The static local is initialised by calling the lambda, so the faces are registered on the first
// call and later calls do nothing. "Bold" becomes ":/polices/Poppins-Bold.ttf", a path in the
// embedded resources.
void chargerPolices()
{
    static const bool chargees = [] {
        for (const char* face : {"Regular", "Medium", "Bold"}) {
            QFontDatabase::addApplicationFont(
                QStringLiteral(":/polices/Poppins-%1.ttf").arg(QLatin1String(face)));
        }
        return true;
    }();
    Q_UNUSED(chargees);
}

QPalette paletteTheme()
{
    QPalette p;
    const QColor primaire(CouleursApp::primaire);
    const QColor texte(CouleursApp::texte);
    const QColor surface(CouleursApp::surface);
    p.setColor(QPalette::Window, QColor(CouleursApp::fond));
    p.setColor(QPalette::WindowText, texte);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, QColor(CouleursApp::fond));
    p.setColor(QPalette::Text, texte);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, primaire);
    p.setColor(QPalette::Highlight, primaire);
    p.setColor(QPalette::HighlightedText, surface);
    p.setColor(QPalette::Link, QColor(CouleursApp::secondaire));
    p.setColor(QPalette::PlaceholderText, QColor(CouleursApp::texteEstompe));
    // Tooltips invert the page: the dark text colour is their ground and the light surface colour
    // their text.
    p.setColor(QPalette::ToolTipBase, texte);
    p.setColor(QPalette::ToolTipText, surface);
    // A control that cannot be used shows it: its text greyed.
    const QColor estompe(CouleursApp::texteEstompe);
    // Must follow the setColor calls above: without a group they write the active, inactive and
    // disabled colours together, and would overwrite a disabled colour set earlier.
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, estompe);
    return p;
}

QString reglesStylesTexte()
{
    QString css;
    for (const StyleTexte* style :
         {&AppTextStyles::titreGrand(), &AppTextStyles::titre(), &AppTextStyles::sousTitre(),
          &AppTextStyles::texteCourant(), &AppTextStyles::texteLeger(), &AppTextStyles::bouton()}) {
        // The rule matches a widget of whatever class whose styleTexte property equals the style's
        // nom. Passing both values to one arg() fills them in a single pass, so a percent sign in
        // the declarations is not taken for a placeholder.
        css += QStringLiteral("*[styleTexte=\"%1\"] { %2 }\n").arg(style->nom, style->declarationsCss());
    }
    return css;
}

// The title style is copied with the surface colour, so a colour among its declarations, which
// come after %2 and would win, agrees with it.
QString reglesBarreApplication()
{
    return QStringLiteral("#barreApplication { background: %1; border: none; }\n"
                          "#barreApplication QLabel, #barreApplication QToolButton { color: %2; %3 }\n")
        .arg(nomCss(CouleursApp::primaire), nomCss(CouleursApp::surface),
             AppTextStyles::titre().avecCouleur(QColor(CouleursApp::surface)).declarationsCss());
}

QString reglesChampsSaisie()
{
    const QString champs = QStringLiteral(
        "QLineEdit, QComboBox, QDateEdit, QSpinBox, QDoubleSpinBox, QPlainTextEdit, QTextEdit");
    // A suffix has to follow each class name: ":focus" gives "QLineEdit:focus, QComboBox:focus"
    // and so on. Added once at the end of the list, it would qualify just the last class.
    const auto avec = [&champs](const QString& suffixe) {
        QStringList selecteurs;
        for (const QString& champ : champs.split(QStringLiteral(", "))) {
            selecteurs << champ + suffixe;
        }
        return selecteurs.join(QStringLiteral(", "));
    };
    // Border and padding add up to the same size in the three states, 1 + 7 = 2 + 6 pixels
    // vertically and 1 + 11 = 2 + 10 horizontally, so the text does not shift when a field gains
    // focus or an error. The error rule comes after the focus rule, with equal weight, so a
    // focused field in error keeps the error border.
    return QStringLiteral(
               "%1 { background: %4; border: 1px solid %5; border-radius: 8px; padding: 7px 11px; }\n"
               "%2 { border: 2px solid %6; padding: 6px 10px; }\n"
               "%3 { border: 2px solid %7; padding: 6px 10px; }\n")
               .arg(champs, avec(QStringLiteral(":focus")), avec(QStringLiteral("[erreur=\"true\"]")),
                    nomCss(CouleursApp::surface), nomCss(CouleursApp::fond), nomCss(CouleursApp::primaire),
                    nomCss(CouleursApp::erreur)) +
           QStringLiteral("%1 { background: %2; }\n")
               .arg(avec(QStringLiteral(":disabled")), nomCss(CouleursApp::fond)) +
           QStringLiteral("QComboBox::drop-down { border: none; width: 24px; }\n"
                          "QComboBox::down-arrow { image: url(:/icones/fleche_bas.svg); width: 18px; height: "
                          "18px; }\n") +
           // A list popup that shows up to maxVisibleItems rows (ten), its highlighted entry readable.
           QStringLiteral("QComboBox { combobox-popup: 0; }\n"
                          "QComboBox QAbstractItemView { background: %1; color: %2; outline: none;"
                          " selection-background-color: %3; selection-color: %1; }\n"
                          "QComboBox QAbstractItemView::item { min-height: 28px; padding: 2px 8px; }\n"
                          "QComboBox QAbstractItemView::item:selected { background: %3; color: %1; }\n")
               .arg(nomCss(CouleursApp::surface), nomCss(CouleursApp::texte), nomCss(CouleursApp::primaire));
}

// A drop-down list changes its value under the mouse wheel only once focused: scrolling a form over
// one scrolls the form, never picks another currency or country.
class GardeMoletteListes final : public QObject
{
protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        auto* liste = qobject_cast<QComboBox*>(objet);
        if (!liste)
            return false;
        // Polish reaches a widget before it is first shown. Under WheelFocus the wheel itself
        // would give the list focus and defeat the test below; a list with another policy keeps
        // it.
        if (evenement->type() == QEvent::Polish && liste->focusPolicy() == Qt::WheelFocus)
            liste->setFocusPolicy(Qt::StrongFocus);
        if (evenement->type() == QEvent::Wheel && !liste->hasFocus()) {
            // Ignoring the event lets Qt offer it to the parent, such as the scroll area around
            // the form, while returning true keeps the list itself from handling it.
            evenement->ignore();
            return true;
        }
        return false;
    }
};

} // namespace

ThemeApp AppTheme::theme()
{
    ThemeApp t;
    t.palette = paletteTheme();
    t.police = AppTextStyles::texteCourant().police();
    t.feuilleDeStyle = reglesStylesTexte() + reglesBarreApplication() + reglesChampsSaisie();
    return t;
}

void AppTheme::appliquer()
{
    // Static because the filter has to outlive this call. Installing the same object again does
    // not make it run twice.
    static GardeMoletteListes garde;
    qApp->installEventFilter(&garde);
    // Comes before setFont() so that the family is registered when widgets resolve the default
    // font.
    chargerPolices();
    const ThemeApp t = theme();
    QApplication::setPalette(t.palette);
    QApplication::setFont(t.police);
    qApp->setStyleSheet(t.feuilleDeStyle);
}

void AppTheme::fondEcran(QWidget& ecran)
{
    // A plain child widget otherwise lets its parent's background show through, and the palette
    // colour set below would not be painted.
    ecran.setAutoFillBackground(true);
    QPalette fond = ecran.palette();
    fond.setColor(QPalette::Window, QColor(CouleursApp::fond));
    ecran.setPalette(fond);
}
