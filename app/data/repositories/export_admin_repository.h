#pragma once

#include <optional>

#include <QString>

#include "platform/values/horodatage.h"

// The platform's exports.
class ExportAdminRepository
{
public:
    // DD/MM/YYYY HH:mm in local time, from the instant taken to the microsecond; none gives "".
    static QString _formaterDate(const std::optional<Horodatage>& instant);
};
