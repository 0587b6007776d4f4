#pragma once

#include <optional>

#include <QString>
#include <QStringList>

class Carte;
enum class AppTypeCompte;

// A permission map is a Carte: module key -> Carte of action key -> bool. A missing module or
// action is a right not granted.

// Every catalogue module with every one of its actions set to false, in catalogue order.
Carte permissionsVides();
// A copy of the map in which the role's actions are set to true, for the role's modules that the
// map holds; an unknown role gives the map unchanged.
Carte permissionsDepuisRole(const QString& cleRole, const Carte& permissions);
// permissionsDepuisRole for each role in turn, each on the previous result.
Carte permissionsDepuisRoles(const QStringList& clesRoles, const Carte& base);

// The permission test of every screen: always true for an owner; otherwise what the map holds
// (false when absent). The account type is none while the profile is not known.
bool aLaPermission(const QString& action,
                   const QString& module,
                   const Carte& permissions,
                   std::optional<AppTypeCompte> typeCompte);
bool aAuMoinsUnePermissionDansModule(const Carte& permissions, const QString& module);
