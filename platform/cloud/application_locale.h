#pragma once

#include <optional>

#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

struct EcritureCloud;

// The document as a write leaves it, computed here before the backend confirms (none: absent).
// Sentinels resolve as the backend would, except the server time, which reads as null until then
// (or as heureServeur, the commit's time, once it is known).
std::optional<Carte> appliquerLocalement(const std::optional<Carte>& document,
                                         const EcritureCloud& ecriture,
                                         const std::optional<Horodatage>& heureServeur = std::nullopt);
