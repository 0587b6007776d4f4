#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "app/data/repositories/notifications/notification_repository.h"
#include "app/domain/notification/modele_notifications.h"
#include "platform/state/conteneur.h"

// The shop's latest notifications, followed live; released when unwatched.
extern const Famille<ProviderFlux<QList<AppNotification>>, QString> notificationsBoutiqueProvider;
// The reader's marker for the shop, followed live; released when unwatched.
extern const Famille<ProviderFlux<std::optional<QDateTime>>, CleDerniereLue> derniereNotificationLueProvider;
// What the bell and the notifications screen show for the shop: none for any account but an owner
// or an employee; an error only when the notifications failed before any value.
extern const Famille<Provider<std::optional<EtatAsync<EtatNotifications>>>, QString>
    etatNotificationsProvider;
