#pragma once

#include <QString>

#include "platform/values/horodatage.h"

// An ISO-8601 date-time as the device writes it: with "Z" or an offset, or without a zone (local time),
// with up to 9 fraction digits. Throws ErreurRejeu on any other text.
Horodatage lireDateIso(const QString& texte);
