#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "app/domain/notification/app_notification.h"

// Whether the user holds (module, action); true for an owner.
using TestPermission = std::function<bool(const QString& module, const QString& action)>;

// What the bell and the notifications screen show for one shop and the signed-in user.
struct EtatNotifications {
    QList<AppNotification> notifications; // visible ones, newest first
    std::optional<QDateTime> derniereLue;
    int nbNonLues = 0;
    int nbAReapprovisionner = 0; // 0 when the line is not shown
    bool reapproCliquable = false;
    int nbLotsAPeremption = 0;
    bool lotsCliquable = false;
    int nbRdvProchaines24h = 0;
    bool rdvCliquable = false;

    // Unread notifications plus the reminder lines shown.
    int nbBadge() const;

    friend bool operator==(const EtatNotifications&, const EtatNotifications&) = default;
};

// Unread: no marker, no date, or a date after the marker, in whole milliseconds.
bool estNonLue(const AppNotification& notification, const std::optional<QDateTime>& derniereLue);
int nombreNonLues(const QList<AppNotification>& notifications, const std::optional<QDateTime>& derniereLue);
// All of them for the owner; for an employee those whose required permission he holds.
QList<AppNotification> notificationsVisibles(const QList<AppNotification>& notifications,
                                             const TestPermission& permission,
                                             bool estProprietaire);

bool ligneReapproVisible(const TestPermission& permission, bool estProprietaire, std::optional<int> nombre);
bool ligneRdvVisible(const TestPermission& permission, bool estProprietaire, std::optional<int> nombre);
bool ligneReapproCliquable(const TestPermission& permission, bool estProprietaire);
bool ligneLotsCliquable(const TestPermission& permission, bool estProprietaire);
bool ligneRdvCliquable(const TestPermission& permission, bool estProprietaire);
// Whether the restock and lot lines may be shown at all (their counts are then read).
bool voitAlertesReappro(const TestPermission& permission, bool estProprietaire);
// Whether the appointment line may be shown at all.
bool voitRdv(const TestPermission& permission, bool estProprietaire);
// None when every employee's appointments count, else the uid.
std::optional<QString>
employeFiltreRdv(const TestPermission& permission, bool estProprietaire, const QString& uid);

std::optional<QDateTime> dateLaPlusRecente(const QList<AppNotification>& notifications);
int nombreBadgeLignes(bool reappro, bool lots, bool rdv, int nbNonLues);
// "" below 1, the number up to 9, "9+" from 10.
QString texteBadge(int nombre);

QString texteLigneReappro(int nombre);
QString texteLigneLots(int nombre);
QString texteLigneRdv(int nombre);
