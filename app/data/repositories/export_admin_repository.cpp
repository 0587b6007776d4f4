/*
 * Formats an optional instant as day-first local text, cut to the minute by the pattern.
 */
#include "app/data/repositories/export_admin_repository.h"

#include <QDateTime>

QString ExportAdminRepository::_formaterDate(const std::optional<Horodatage>& instant)
{
    if (!instant)
        return {};
    return instant->tronqueMicrosecondes().versQDateTimeLocale().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}
