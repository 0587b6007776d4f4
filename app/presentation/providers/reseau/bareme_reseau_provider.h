#pragma once

#include "app/domain/entities/bareme_reseau.h"
#include "platform/state/conteneur.h"

// The caller's scale from lireBaremeReseau; released when no view watches it, so each opening asks again.
extern const ProviderFutur<BaremeReseau> baremeReseauProvider;
