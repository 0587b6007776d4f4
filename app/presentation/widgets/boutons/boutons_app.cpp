/*
 * Draws and drives the application's buttons without the platform style. BoutonApp holds the
 * action, the colours, the key handling and the painting; the subclasses only choose three
 * colours. Having an action and being enabled are tied together by definirAction, and opacite
 * turns both into the fading used by paintEvent.
 */
#include "app/presentation/widgets/boutons/boutons_app.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"

namespace
{

constexpr int margeLargeur = 24;
constexpr int margeHauteur = 14;
constexpr qreal rayon = 8;
constexpr qreal epaisseurBordure = 1.5;
constexpr qreal opaciteSansAction = 0.4;

} // namespace

BoutonApp::BoutonApp(const QString& libelle, std::function<void()> action, Couleurs couleurs, QWidget* parent)
    : QAbstractButton(parent)
    , m_couleurs(couleurs)
{
    setText(libelle);
    setFont(AppTextStyles::bouton().police());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A screen can enable the button itself with no action set, and calling an empty
        // std::function would throw.
        if (m_action) {
            m_action();
        }
    });
    definirAction(std::move(action));
}

void BoutonApp::definirAction(std::function<void()> action)
{
    m_action = std::move(action);
    // Setting an action also enables a button its screen had disabled; a screen that wants it
    // disabled must do so afterwards.
    setEnabled(static_cast<bool>(m_action));
    update();
}

qreal BoutonApp::opacite() const
{
    // A button its screen disabled fades like one without an action.
    return m_action && isEnabled() ? 1.0 : opaciteSansAction;
}

QSize BoutonApp::sizeHint() const
{
    // A label 100 wide and 20 high gives 100 + 48 by 20 + 28, that is 148 by 48.
    const QFontMetrics mesures(font());
    return {mesures.horizontalAdvance(text()) + 2 * margeLargeur, mesures.height() + 2 * margeHauteur};
}

void BoutonApp::keyPressEvent(QKeyEvent* evenement)
{
    const bool entree = evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter;
    // The keypad flag is masked out because the keypad's Enter carries it; with Ctrl, Shift or Alt
    // the key goes to the base class.
    if (entree && (evenement->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A held key clicks once. Its repeats are still accepted, so they do not travel on to the
        // parent.
        if (!evenement->isAutoRepeat())
            click();
        evenement->accept();
        return;
    }
    QAbstractButton::keyPressEvent(evenement);
}

void BoutonApp::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setOpacity(opacite());
    // A pen is centred on its path, so the shape is inset by half the border, 0.75, to keep the
    // whole stroke inside the widget.
    const qreal retrait = m_couleurs.bordure.isValid() ? epaisseurBordure / 2 : 0;
    const QRectF cadre = QRectF(rect()).adjusted(retrait, retrait, -retrait, -retrait);
    QPainterPath forme;
    forme.addRoundedRect(cadre, rayon, rayon);
    QColor fond = m_couleurs.fond;
    if (isDown()) {
        fond = fond.darker(112);
    }
    peintre.fillPath(forme, fond);
    if (m_couleurs.bordure.isValid()) {
        peintre.setPen(QPen(m_couleurs.bordure, epaisseurBordure));
        peintre.drawPath(forme);
    }
    // The dotted focus ring sits 3 inside the shape, with a radius of 6 instead of 8 to follow its
    // corners.
    if (hasFocus()) {
        QPen anneau(m_couleurs.texte, 1, Qt::DotLine);
        peintre.setPen(anneau);
        peintre.drawRoundedRect(cadre.adjusted(3, 3, -3, -3), rayon - 2, rayon - 2);
    }
    peintre.setPen(m_couleurs.texte);
    peintre.setFont(font());
    peintre.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

PrimaryButton::PrimaryButton(const QString& libelle, std::function<void()> action, QWidget* parent)
    : BoutonApp(libelle,
                std::move(action),
                {QColor(CouleursApp::primaire), QColor(CouleursApp::surface), QColor()},
                parent)
{
}

SecondaryButton::SecondaryButton(const QString& libelle, std::function<void()> action, QWidget* parent)
    : SecondaryButton(libelle, std::move(action), CouleursApp::secondaire, parent)
{
}

// The one colour given serves for both label and border; the public constructor and danger()
// differ only in it.
SecondaryButton::SecondaryButton(const QString& libelle,
                                 std::function<void()> action,
                                 QRgb couleur,
                                 QWidget* parent)
    : BoutonApp(libelle,
                std::move(action),
                {QColor(CouleursApp::surface), QColor(couleur), QColor(couleur)},
                parent)
{
}

SecondaryButton*
SecondaryButton::danger(const QString& libelle, std::function<void()> action, QWidget* parent)
{
    return new SecondaryButton(libelle, std::move(action), CouleursApp::erreur, parent);
}

AccentButton::AccentButton(const QString& libelle, std::function<void()> action, QWidget* parent)
    : BoutonApp(libelle,
                std::move(action),
                {QColor(CouleursApp::accent), QColor(CouleursApp::texte), QColor()},
                parent)
{
}
