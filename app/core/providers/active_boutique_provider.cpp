/*
 * Holds the chosen shop id as shared state, starting with none.
 */
#include "app/core/providers/active_boutique_provider.h"

const ProviderEtat<std::optional<QString>> activeBoutiqueIdProvider =
    providerEtat(QStringLiteral("activeBoutiqueIdProvider"), [](Ref&) { return std::optional<QString>(); });
