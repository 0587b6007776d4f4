#pragma once

#include <variant>

#include <QList>

#include "app/data/models/boutique/app_boutique_resume.h"
#include "platform/state/conteneur.h"

// The shops of the profile that can be read, one after the other: a missing document is skipped, a
// read refused with permission-denied is counted; any other failure fails the computation.
extern const ProviderFutur<BoutiquesAccessibles> accessibleBoutiquesDetailProvider;
// The list alone.
extern const ProviderFutur<QList<AppBoutiqueResume>> accessibleBoutiquesProvider;
// Writes the activity markers of the active shop each time it is computed with one.
extern const Provider<std::monostate> enregistrerActiviteBoutiqueProvider;
