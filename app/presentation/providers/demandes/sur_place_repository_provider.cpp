/*
 * Supplies the on-site ordering repository; the builder watches nothing, so no other provider's
 * change can replace it.
 */
#include "app/presentation/providers/demandes/sur_place_repository_provider.h"

#include "app/core/repositories/demandes/sur_place_repository.h"

const Provider<std::shared_ptr<SurPlaceRepository>> surPlaceRepositoryProvider =
    provider(QStringLiteral("surPlaceRepositoryProvider"),
             [](Ref&) { return std::make_shared<SurPlaceRepository>(); });
