#pragma once

#include "platform/state/conteneur.h"

class Horloge;

// The clock of the run: where "now" is read and delays are waited. The system clock unless a test
// replaces it (horlogeProvider.surchargerParValeur(&horloge)); the clock must outlive the container.
extern const Provider<const Horloge*> horlogeProvider;
