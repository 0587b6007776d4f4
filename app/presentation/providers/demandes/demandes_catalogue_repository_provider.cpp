/*
 * Provides the catalogue-request repository, the signed-in user's id, a shared integer state and a
 * count of received requests per shop. The count is a one-time future and not a stream, so it does
 * not follow later changes in the database by itself.
 */
#include "app/presentation/providers/demandes/demandes_catalogue_repository_provider.h"

#include "app/core/repositories/demandes/demandes_catalogue_repository.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/utilisateur_cloud.h"

namespace
{

// The shared pointer is taken by value: it lives in the coroutine's frame and keeps the repository
// alive until the count is back, even if the provider is released or rebuilt meanwhile.
QCoro::Task<qint64> compterRecues(std::shared_ptr<DemandesCatalogueRepository> depot, QString boutiqueId)
{
    co_return co_await depot->compterRecues(std::move(boutiqueId));
}

} // namespace

const Provider<std::shared_ptr<DemandesCatalogueRepository>> demandesCatalogueRepositoryProvider =
    provider(QStringLiteral("demandesCatalogueRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<DemandesCatalogueRepository>(*ref.watch(firestoreProvider));
    });

const Provider<std::optional<QString>> auteurDemandeIdProvider =
    provider(QStringLiteral("auteurDemandeIdProvider"), [](Ref& ref) -> std::optional<QString> {
        const auto etat = ref.watch(authStateProvider);
        // Two cases give no id: the sign-in state is not known yet, or it is known and nobody is
        // signed in.
        if (!etat.aDonnee() || !*etat.valeur())
            return std::nullopt;
        return (*etat.valeur())->uid;
    });

const ProviderEtat<int> demandesModifieesProvider =
    providerEtat(QStringLiteral("demandesModifieesProvider"), [](Ref&) { return 0; });

const Famille<ProviderFutur<qint64>, QString> compteDemandesRecuesProvider = familleFutur<QString>(
    QStringLiteral("compteDemandesRecuesProvider"),
    [](Ref ref, QString boutiqueId) {
        // The repository is watched before the coroutine starts, so the dependency is recorded
        // while the provider is being built.
        return compterRecues(ref.watch(demandesCatalogueRepositoryProvider), boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});
