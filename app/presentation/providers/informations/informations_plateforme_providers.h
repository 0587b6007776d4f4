#pragma once

#include <QList>

#include "app/core/models/app_information_plateforme.h"
#include "app/data/models/reference/app_secteur_activite.h"
#include "platform/state/conteneur.h"

// The platform's messages and the activity sectors as the information screens and bell watch them;
// released when no view watches them.
extern const ProviderFlux<QList<AppInformationPlateforme>> informationsActivesProvider;
extern const ProviderFlux<QList<AppInformationPlateforme>> formationsActivesProvider;
extern const ProviderFlux<QList<AppInformationPlateforme>> toutesLesInformationsProvider;
extern const ProviderFlux<QList<AppSecteurActivite>> secteursActiviteProvider;
