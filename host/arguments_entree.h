#pragma once

#include <QStringList>

// The entry arguments: the command line without the program's path, each argument kept as it is,
// empty ones included.
QStringList argumentsEntree(const QStringList& ligneCommande);
