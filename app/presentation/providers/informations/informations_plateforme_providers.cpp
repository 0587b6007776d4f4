/*
 * Exposes the platform's messages and the activity sectors as live streams. The message streams
 * are separate calls on one repository, so each is opened and released independently of the
 * others, while the sectors come from a second repository.
 */
#include "app/presentation/providers/informations/informations_plateforme_providers.h"

#include "app/core/repositories/informations/informations_plateforme_repository.h"
#include "app/data/repositories/reference/secteur_activite_repository.h"
#include "app/presentation/providers/reference/secteur_activite_repository_provider.h"

const ProviderFlux<QList<AppInformationPlateforme>> informationsActivesProvider = providerFlux(
    QStringLiteral("informationsActivesProvider"),
    [](Ref& ref) {
        return ref.watch(informationsPlateformeRepositoryProvider)->ecouterInformationsActives();
    },
    OptionsProvider{.liberationAuto = true});

const ProviderFlux<QList<AppInformationPlateforme>> formationsActivesProvider = providerFlux(
    QStringLiteral("formationsActivesProvider"),
    [](Ref& ref) { return ref.watch(informationsPlateformeRepositoryProvider)->ecouterFormationsActives(); },
    OptionsProvider{.liberationAuto = true});

const ProviderFlux<QList<AppInformationPlateforme>> toutesLesInformationsProvider = providerFlux(
    QStringLiteral("toutesLesInformationsProvider"),
    [](Ref& ref) {
        return ref.watch(informationsPlateformeRepositoryProvider)->ecouterToutesLesInformations();
    },
    OptionsProvider{.liberationAuto = true});

// Makes the same repository call as secteursCiblageProvider, but is released when unwatched,
// whereas that one stays open. Swapping one for the other changes how long the stream lives.
const ProviderFlux<QList<AppSecteurActivite>> secteursActiviteProvider = providerFlux(
    QStringLiteral("secteursActiviteProvider"),
    [](Ref& ref) { return ref.watch(secteurActiviteRepositoryProvider)->ecouterSecteurs(); },
    OptionsProvider{.liberationAuto = true});
