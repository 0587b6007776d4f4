#pragma once

#include <QList>
#include <QString>

struct AppPermissionAction {
    QString cle;
    QString libelle;
};

struct AppPermissionModule {
    QString cle;
    QString libelle;
    QList<AppPermissionAction> actions;
};

// The rights a shop can grant: 11 modules and their 106 actions, in the order the editor shows them.
const QList<AppPermissionModule>& cataloguePermissions();
