/*
 * Places a button and an overlapping badge by fixed coordinates, with no layout; the constructor
 * builds both once and definirBadge changes only the badge.
 */
#include "app/presentation/widgets/informations/bouton_cloche.h"

#include <QLabel>
#include <QToolButton>

#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"

BoutonCloche::BoutonCloche(const QString& icone,
                           const QString& nomBouton,
                           const QString& nomBadge,
                           QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(40, 40);
    m_bouton = new QToolButton(this);
    m_bouton->setObjectName(nomBouton);
    m_bouton->setIcon(iconeApp(icone, QColor(CouleursApp::texte)));
    m_bouton->setIconSize(QSize(24, 24));
    m_bouton->setAutoRaise(true);
    m_bouton->setGeometry(0, 4, 36, 36);
    connect(m_bouton, &QToolButton::clicked, this, &BoutonCloche::clicked);
    m_badge = new QLabel(this);
    m_badge->setObjectName(nomBadge);
    m_badge->setAlignment(Qt::AlignCenter);
    // Clicks that land on the badge pass through to the button below it.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; font-size: 10px;"
                       " border-radius: 8px; padding: 0 3px; }")
            .arg(CouleursApp::nomCss(CouleursApp::erreur)));
    m_badge->hide();
}

void BoutonCloche::definirBadge(const QString& texte)
{
    m_badge->setText(texte);
    m_badge->setVisible(!texte.isEmpty());
    if (texte.isEmpty())
        return;
    // Measured after setText, so the hint fits the new text: a hint of 11 gives 16, a circle with
    // the 8 pixel radius, at x 24; a hint of 22 gives x 18, so the badge grows to the left.
    const int largeur = qMax(16, m_badge->sizeHint().width());
    m_badge->setGeometry(width() - largeur, 0, largeur, 16);
    m_badge->raise();
}
