#pragma once

#include <optional>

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

// The catalogue label of a module key, spaces read as "_"; none when no module has it.
std::optional<QString> libelleModulePermission(const QString& module);
// The catalogue label of an action, spaces read as "_" in both keys; the action key as given when the
// module or the action is unknown.
QString libelleActionPermission(const QString& module, const QString& action);
