#pragma once

#include <utility>

#include <QList>
#include <QString>
#include <QStringList>

// A preset that pre-ticks rights: its label and, per module key, the action keys it grants.
struct DefinitionRole {
    QString libelle;
    QList<std::pair<QString, QStringList>> actionsParModule;
};

// Role key -> definition: vendeur, logisticien, acheteur, superuser, administrateur, in the order the
// staff screens show the role chips.
const QList<std::pair<QString, DefinitionRole>>& rolesPredefinis();
// The definition of that role key, or nullptr for an unknown key.
const DefinitionRole* definitionRole(const QString& cleRole);
