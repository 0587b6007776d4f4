/*
 * Returns the current dealer-contract version as one fixed string.
 */
#include "platform/reference/contrat_dealer.h"

QString versionContratDealerActuelle()
{
    return QStringLiteral("V1.1 du 24/10/2026");
}
