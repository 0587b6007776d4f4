#pragma once

#include <QString>

// The commissions' own record of a shop's active days: boutiques/{b}/activite_ventes/{venteId}, one per
// validated sale still standing, written by the backend only (activite_commissions.h).
namespace activite_ventes
{
inline const QString collection = QStringLiteral("activite_ventes");
// The server's local day of the sale's validation, "yyyy-MM-dd".
inline const QString champJour = QStringLiteral("jour");
inline const QString formatJour = QStringLiteral("yyyy-MM-dd");
} // namespace activite_ventes
