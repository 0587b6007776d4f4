#pragma once

#include <memory>

#include <QString>

#include "app/domain/entities/app_catalogue_reglages.h"
#include "platform/state/conteneur.h"

class CataloguePublicRepository;

// The public catalogue repository over firestoreProvider.
extern const Provider<std::shared_ptr<CataloguePublicRepository>> cataloguePublicRepositoryProvider;
// The catalogue settings of a shop, live; released when unwatched.
extern const Famille<ProviderFlux<AppCatalogueReglages>, QString> catalogueReglagesProvider;
