/*
 * Provides the cash-session repository and two streams opened through it. The streams watch the
 * repository, so they are opened again when it is rebuilt for another database handle.
 */
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"

#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<SessionCaisseRepository>> sessionCaisseRepositoryProvider =
    provider(QStringLiteral("sessionCaisseRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<SessionCaisseRepository>(*ref.watch(firestoreProvider));
    });

const Famille<ProviderFlux<AppConfigCaisse>, QString> configCaisseProvider = familleFlux<QString>(
    QStringLiteral("configCaisseProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        // The family keeps one stream per shop id, shared by the views that watch the same shop.
        return ref.watch(sessionCaisseRepositoryProvider)->ecouterConfigCaisse(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});

// The key is a pair and not a joined text, so neither id has to avoid a separator. Two employees
// of the same shop have separate streams, and an empty optional is a value of its own: loaded,
// with no session.
const Famille<ProviderFlux<std::optional<AppSessionCaisse>>, std::pair<QString, QString>>
    sessionOuverteProvider = familleFlux<std::pair<QString, QString>>(
        QStringLiteral("sessionOuverteProvider"),
        [](Ref& ref, const std::pair<QString, QString>& cle) {
            return ref.watch(sessionCaisseRepositoryProvider)->ecouterSessionOuverte(cle.first, cle.second);
        },
        OptionsProvider{.liberationAuto = true});
