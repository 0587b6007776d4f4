#pragma once

#include <QList>

#include "platform/reference/pays_depart.h"

struct AppPays;

// The starting entries as records (language "fr", zero not kept, active), sorted by name.
QList<AppPays> paysDepartEnAppPays();
