/*
 * Asks the server for the scale and decodes the reply, with no provider watched.
 */
#include "app/presentation/providers/reseau/bareme_reseau_provider.h"

#include "app/core/repositories/reseau/reseau_repository_rest.h"
#include "platform/values/valeur.h"

const ProviderFutur<BaremeReseau> baremeReseauProvider = providerFutur(
    QStringLiteral("baremeReseauProvider"),
    [](Ref) -> QCoro::Task<BaremeReseau> {
        // The coroutine suspends here; an exception from the call skips the decoding.
        const Carte reponse = co_await ReseauRepositoryRest::lireBaremeReseau();
        co_return BaremeReseau::depuisReponse(reponse);
    },
    OptionsProvider{.liberationAuto = true});
