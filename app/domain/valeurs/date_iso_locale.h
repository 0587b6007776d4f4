#pragma once

#include <QString>

class Horodatage;

// The local date and time without zone designator, to the millisecond, with three more digits when
// the microseconds are not zero: "2024-03-01T09:00:00.500" or "2024-03-01T09:00:00.500250".
QString texteIsoLocal(const Horodatage& instant);
