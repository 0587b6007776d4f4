/*
 * Shows a bell that opens the notifications page, with a count in its corner. construire is
 * registered through partie and watches the active shop, then that shop's notification state, to
 * redraw the badge when either changes. Without an active shop the whole widget is hidden.
 */
#include "app/presentation/widgets/cloche_notifications_widget.h"

#include <QLabel>
#include <QToolButton>

#include "app/presentation/theme/couleurs_app.h"
#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/providers/app_router_provider.h"
#include "app/presentation/providers/etat_notifications_provider.h"
#include "app/presentation/widgets/icones_app.h"
#include "platform/router/routeur.h"

ClocheNotificationsWidget::ClocheNotificationsWidget(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("clocheNotifications"));
    setFixedSize(40, 40);
    m_bouton = new QToolButton(this);
    m_bouton->setObjectName(QStringLiteral("boutonNotifications"));
    m_bouton->setIcon(iconeApp(QStringLiteral("cloche_alerte"), QColor(CouleursApp::texte)));
    m_bouton->setIconSize(QSize(24, 24));
    m_bouton->setToolTip(QStringLiteral("Notifications"));
    m_bouton->setAutoRaise(true);
    // Placed by hand in the fixed 40 by 40 square: the button takes the lower left 36 by 36, so
    // the badge can stick out by 4 pixels at the top and right.
    m_bouton->setGeometry(0, 4, 36, 36);
    connect(m_bouton, &QToolButton::clicked, this,
            [this] { this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/notifications")); });
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("badgeNotifications"));
    m_badge->setAlignment(Qt::AlignCenter);
    // The badge overlaps the button; a click on it must still reach the bell.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; font-size: 10px;"
                                          " border-radius: 8px; padding: 0 3px; }")
                               .arg(CouleursApp::nomCss(CouleursApp::erreur)));
    // Registered last because construire uses m_badge.
    partie([this](Lecteur& l) { construire(l); });
}

void ClocheNotificationsWidget::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const auto etat = boutique ? l.watch(etatNotificationsProvider(*boutique)) : std::nullopt;
    setVisible(etat.has_value());
    if (!etat)
        return;
    // A state with no value yet counts as 0. An empty text means no badge.
    const QString texte = texteBadge(etat->valeur() ? etat->valeur()->nbBadge() : 0);
    m_badge->setText(texte);
    m_badge->setVisible(!texte.isEmpty());
    if (texte.isEmpty())
        return;
    // At least 16 wide, the badge's height, and aligned to the right edge: a hint of 22 gives x =
    // 40 - 22 = 18, a hint of 10 gives width 16 and x = 24.
    const int largeur = qMax(16, m_badge->sizeHint().width());
    m_badge->setGeometry(width() - largeur, 0, largeur, 16);
    m_badge->raise();
}
