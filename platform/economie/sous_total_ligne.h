#pragma once

#include "platform/values/nombre.h"

// prix × qte − remise, unrounded; an integer when all three are.
Nombre sousTotalLigne(Nombre prixUnitaire, Nombre qte, Nombre remiseLigne);
