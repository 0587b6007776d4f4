/*
 * Shows a notification bell whose visibility and badge follow the active shop's state. The
 * constructor builds the bell and hands construire to partie; construire reads the shop and its
 * state through the Lecteur and updates the existing bell rather than making a new one. A click
 * looks up the router and pushes the notifications page.
 */
#include "app/presentation/widgets/notifications/cloche_notifications_widget.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/providers/notifications/etat_notifications_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/widgets/informations/bouton_cloche.h"
#include "platform/router/routeur.h"

ClocheNotificationsWidget::ClocheNotificationsWidget(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("clocheNotifications"));
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    m_cloche = new BoutonCloche(QStringLiteral("cloche_alerte"), QStringLiteral("boutonNotifications"),
                                QStringLiteral("badgeNotifications"), this);
    m_cloche->bouton()->setToolTip(QStringLiteral("Notifications"));
    disposition->addWidget(m_cloche);
    connect(m_cloche, &BoutonCloche::clicked, this,
            [this] { this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/notifications")); });
    // m_cloche must exist by now, since construire writes to it.
    partie([this](Lecteur& l) { construire(l); });
}

void ClocheNotificationsWidget::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    // The state provider is keyed by shop, so it is watched only when there is an id.
    const auto etat = boutique ? l.watch(etatNotificationsProvider(*boutique)) : std::nullopt;
    setVisible(etat.has_value());
    // A state that holds no value gives the badge a count of 0.
    if (etat)
        m_cloche->definirBadge(texteBadge(etat->valeur() ? etat->valeur()->nbBadge() : 0));
}
