#pragma once

#include <QString>

#include "platform/values/valeur.h"

class StockageFichiers;

// What a call brings besides its caller and arguments: the file storage with the address it is served
// at ("http://host:port", for download addresses), and the result of the function's preparation.
struct ExtrasAppel {
    StockageFichiers* stockage = nullptr;
    QString racine;
    Valeur preparation;
};
