/*
 * Builds the ReseauRepository from the watched database and the kit's functions client. The
 * application context must already hold a kit when this runs, since its pointer is followed here.
 */
#include "app/presentation/providers/reseau/reseau_repository_provider.h"

#include "app/data/repositories/reseau/reseau_repository.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/kit_cloud.h"

const Provider<std::shared_ptr<ReseauRepository>> reseauRepositoryProvider =
    provider(QStringLiteral("reseauRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ReseauRepository>(*ref.watch(firestoreProvider),
                                                  contexteApplication().kit->fonctions());
    });
