/*
 * Exact, case-sensitive lookups on the network's level codes: one steps down a level and ends in
 * nullopt at the bottom, the other gives display text and falls back to the code it received.
 */
#include "platform/economie/hierarchie_reseau.h"

std::optional<QString> typeEnfantCreable(const QString& type)
{
    if (type == QLatin1String("distributeur"))
        return QStringLiteral("superdealer");
    if (type == QLatin1String("superdealer"))
        return QStringLiteral("dealer");
    return std::nullopt;
}

QString libellePosition(const QString& position)
{
    if (position == QLatin1String("distributeur"))
        return QStringLiteral("Distributeur");
    if (position == QLatin1String("superdealer"))
        return QStringLiteral("Super-dealer");
    if (position == QLatin1String("dealer"))
        return QStringLiteral("Dealer");
    return position;
}
