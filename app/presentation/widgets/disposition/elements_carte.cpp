/*
 * Provides the styled surface, chip, elided label and clickable card from which list cards are
 * assembled. The two classes adjust Qt's sizing: LibelleElide lets the layout decide its width,
 * and BoutonCarte takes its size from the layout inside it.
 */
#include "app/presentation/widgets/disposition/elements_carte.h"

#include <QFrame>
#include <QLayout>
#include <QVBoxLayout>

#include "app/presentation/theme/couleurs_app.h"

namespace
{
QString rgba(QRgb couleur, double opacite)
{
    const QColor c(couleur);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(opacite);
}
} // namespace

QVBoxLayout* carteSurface(const QString& nom, QWidget* parent, QVBoxLayout* colonne)
{
    auto* cadre = new QFrame(parent);
    cadre->setObjectName(nom);
    // Selecting by object name keeps this background off the widgets placed inside the card.
    cadre->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                             .arg(nom, CouleursApp::nomCss(CouleursApp::surface)));
    auto* interieur = new QVBoxLayout(cadre);
    interieur->setContentsMargins(16, 12, 16, 12);
    interieur->setSpacing(4);
    colonne->addWidget(cadre);
    return interieur;
}

QLabel* pastilleCarte(const QString& texte, const QString& nom, QRgb couleur, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; font-weight: 700; border-radius: 6px;"
                                        " padding: 2px 6px; font-size: 11px;")
                             .arg(rgba(couleur, 0.18), CouleursApp::nomCss(couleur)));
    return label;
}

LibelleElide::LibelleElide(const QString& texte, QWidget* parent)
    : QLabel(parent)
    , m_texte(texte)
{
    setToolTip(texte);
    setMinimumWidth(40);
    // Ignoring the width hint stops a long text from widening the card, and stops the setText
    // calls made on resize from influencing the width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(texte);
}

void LibelleElide::definirTexte(const QString& texte)
{
    m_texte = texte;
    setToolTip(texte);
    // m_texte keeps the full text, so eliding starts from it and a wider label can show more
    // again. With no width yet, the whole text is set and resizeEvent shortens it later.
    setText(width() > 0 ? fontMetrics().elidedText(m_texte, Qt::ElideRight, width()) : texte);
}

void LibelleElide::resizeEvent(QResizeEvent* evenement)
{
    QLabel::resizeEvent(evenement);
    setText(fontMetrics().elidedText(m_texte, Qt::ElideRight, width()));
}

// Falls back to the push button's own hint until a layout is installed.
QSize BoutonCarte::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QPushButton::sizeHint();
}

QSize BoutonCarte::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
}
