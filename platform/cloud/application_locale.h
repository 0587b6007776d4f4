#pragma once

#include "platform/values/valeur.h"

#include <optional>

struct EcritureCloud;

// The document as a write leaves it, computed here before the backend confirms (none: absent).
// Sentinels resolve as the backend would, except the server time, which reads as null until then.
std::optional<Carte> appliquerLocalement(const std::optional<Carte>& document, const EcritureCloud& ecriture);
