/*
 * Defines the provider that hands out the process-wide system clock by default.
 */
#include "platform/system/horloge_provider.h"

#include "platform/system/horloge.h"

const Provider<const Horloge*> horlogeProvider =
    provider(QStringLiteral("horlogeProvider"), [](Ref&) -> const Horloge* { return &Horloge::systeme(); });
