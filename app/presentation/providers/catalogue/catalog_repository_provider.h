#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class CatalogRepository;

// The shared repository of the categories and units catalogues.
extern const Provider<std::shared_ptr<CatalogRepository>> catalogRepositoryProvider;
