#pragma once

#include <optional>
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
// The keys of the catalogue roles, in catalogue order, whose label is one of the parts of a stored
// role label split on ", "; none for no label.
QStringList rolesDepuisLibelle(const std::optional<QString>& roleLabel);
// The labels of those roles, in that order, joined by ", "; none when no role is given.
std::optional<QString> libelleDesRoles(const QStringList& clesRoles);
