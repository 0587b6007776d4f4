#pragma once

#include <QString>

#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

// One stored document: its path relative to the project's documents root, its fields and its times
// (microseconds). modification changes on every write; creation is kept while the document exists.
struct DocumentStocke {
    QString chemin;
    Carte champs;
    Horodatage creation;
    Horodatage modification;
};
