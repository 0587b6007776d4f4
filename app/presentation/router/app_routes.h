#pragma once

#include <vector>

#include <QString>

#include "app/presentation/router/route_application.h"

class Conteneur;

// Where the router starts.
inline const QString emplacementInitialApplication = QStringLiteral("/login");

// The application's routes, in the order they are matched (a literal path before the parameter path
// that shares its other segments).
const std::vector<RouteApplication>& tableRoutes();
// Whether the table holds a route of that pattern.
bool routeEnregistree(const QString& motif);
// A table as the router takes it, its builders given the container.
std::vector<Route> routesPour(Conteneur& conteneur,
                              const std::vector<RouteApplication>& table = tableRoutes());
// What a location that no route matches shows: a frame with an empty title bar, naming the location
// ("texteCadreEmplacement").
QWidget* cadreEmplacement(const EtatNavigation& etat);
