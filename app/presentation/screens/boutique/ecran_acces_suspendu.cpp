/*
 * Builds a page with a painted padlock, a message and a sign-out button, stacked between two
 * stretches that keep them in the middle. The message is chosen once, at construction, from the
 * number of refused shops. A click only launches a detached coroutine, which does the sign-out and
 * the move to the login page.
 */
#include "app/presentation/screens/boutique/ecran_acces_suspendu.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/presentation/screens/boutique/deconnexion_ecran.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/bouton_texte_rouge.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"

namespace
{

// A padlock: a shackle above a rounded body.
class IconeCadenas final : public QWidget
{
public:
    explicit IconeCadenas(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("iconeCadenas"));
        setFixedSize(64, 72);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor couleur(0xFF6B7280);
        p.setPen(QPen(couleur, 6));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree from three o'clock, so 180 * 16 is the
        // upper half. The rectangle runs from y 6 to 46, hence the arc ends at y 26, where both
        // legs start. They stop at y 34, inside the body painted afterwards from y 32.
        p.drawArc(QRectF(14, 6, 36, 40), 0, 180 * 16);
        p.drawLine(QPointF(14, 26), QPointF(14, 34));
        p.drawLine(QPointF(50, 26), QPointF(50, 34));
        p.setPen(Qt::NoPen);
        p.setBrush(couleur);
        p.drawRoundedRect(QRectF(4, 32, 56, 38), 8, 8);
    }
};

} // namespace

EcranAccesSuspendu::EcranAccesSuspendu(Conteneur& conteneur, int nombreRefusees, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(&conteneur)
{
    setObjectName(QStringLiteral("ecranAccesSuspendu"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 24, 24, 24);
    colonne->setSpacing(24);
    colonne->addStretch(1);
    colonne->addWidget(new IconeCadenas(this), 0, Qt::AlignHCenter);
    auto* message = new QLabel(texte(nombreRefusees), this);
    message->setObjectName(QStringLiteral("texteAccesSuspendu"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    appliquerStyleTexte(message, AppTextStyles::sousTitre());
    colonne->addWidget(message);
    auto* deconnexion =
        boutonTexteRouge(QStringLiteral("boutonDeconnexion"), QStringLiteral("Se déconnecter"), this);
    connect(deconnexion, &QPushButton::clicked, this, [this] {
        // The reset replaces this page within its gate: the navigation follows the page's host.
        QWidget* hote = parentWidget() ? parentWidget() : this;
        // The host is passed as the screen to watch, so that the removal of this page during the
        // pause does not count as the screen being gone.
        lancerDetache(deconnecterPuisAllerConnexion(m_conteneur, hote), hote);
    });
    colonne->addWidget(deconnexion, 0, Qt::AlignHCenter);
    colonne->addStretch(1);
}

QString EcranAccesSuspendu::texte(int nombreRefusees)
{
    // Only exactly 1 gives the singular text; 2 gives the plural, and so does 0.
    return nombreRefusees == 1
               ? QStringLiteral("Votre accès à cette boutique est suspendu. Contactez le propriétaire.")
               : QStringLiteral("Votre accès à ces boutiques est suspendu. Contactez les propriétaires.");
}
