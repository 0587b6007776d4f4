#pragma once

#include <utility>

#include <QList>
#include <QString>

#include "platform/values/valeur.h"

class BackendTestCloud;

// Documents written straight into the backend's store (past the access rules) in batches of 500, then
// the backend's triggers run to the end: the fills of the benchmarks.
void semerDocuments(BackendTestCloud& backend, const QList<std::pair<QString, Carte>>& documents);
void attendreDeclencheurs(BackendTestCloud& backend);
