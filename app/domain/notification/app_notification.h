#pragma once

#include <optional>
#include <utility>

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

class Carte;

// A shop notification (boutiques/{id}/notifications/{id}) as the application reads it.
struct AppNotification {
    QString id;
    QString titre;
    QString corps;
    std::optional<QDateTime> dateCreation;
    std::optional<QString> permissionRequise; // trimmed; none when absent or blank
    QList<QPair<QString, QString>> liens;     // link field -> trimmed id, in the link fields' order

    // Never fails: missing or mistyped fields take their defaults.
    static AppNotification depuisDonnee(const QString& id, const Carte& donnees);
    static QList<QPair<QString, QString>> _lireLiens(const Carte& donnees);

    // The id of a link field, none when the notification has no such link.
    std::optional<QString> lien(const QString& champ) const;

    friend bool operator==(const AppNotification&, const AppNotification&) = default;
};

struct PermissionDecoupee {
    QString module;
    QString action;
    friend bool operator==(const PermissionDecoupee&, const PermissionDecoupee&) = default;
};

// "module.action" split at its first dot, both parts trimmed; none when either part is empty.
std::optional<PermissionDecoupee> decouperPermission(const std::optional<QString>& permission);

enum class TypeDestinationNotification { route, ecranConflits };

struct DestinationNotification {
    TypeDestinationNotification type = TypeDestinationNotification::route;
    QString route; // for TypeDestinationNotification::route
    friend bool operator==(const DestinationNotification&, const DestinationNotification&) = default;
};

// Where a tap on the notification leads: the first link in the fixed order decides; none without one.
std::optional<DestinationNotification> routePourNotification(const AppNotification& notification);
