/*
 * Exposes the backend's services and the online state to the state container. The creation
 * functions that call contexteApplication need the context set before they run, otherwise it
 * throws. The service providers hand out pointers into the kit, which the kit keeps owning.
 */
#include "app/data/sources/session_providers.h"

#include "app/data/sources/contexte_application.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/connectivite.h"

const Provider<AuthentificationCloud*> firebaseAuthProvider =
    provider(QStringLiteral("firebaseAuthProvider"), [](Ref&) { return &contexteApplication().kit->auth(); });

const Provider<BaseDocuments*> firestoreProvider = provider(
    QStringLiteral("firestoreProvider"), [](Ref&) { return &contexteApplication().kit->documents(); });

const Provider<StockageCloud*> firebaseStorageProvider = provider(
    QStringLiteral("firebaseStorageProvider"), [](Ref&) { return &contexteApplication().kit->stockage(); });

const ProviderFlux<std::optional<UtilisateurCloud>> authStateProvider =
    providerFlux(QStringLiteral("authStateProvider"),
                 [](Ref& ref) { return ref.watch(firebaseAuthProvider)->fluxEtat(); });

const ProviderFlux<bool> connectivityStreamProvider =
    providerFlux(QStringLiteral("connectivityStreamProvider"), [](Ref&) {
        return fluxConnectivite(contexteApplication().connectivite)
            .map([](const QList<TypeConnexion>& types) { return estEnLigne(types); });
    });

const ProviderFlux<bool> joignabiliteServeurProvider =
    providerFlux(QStringLiteral("joignabiliteServeurProvider"), [](Ref&) {
        // An embedded backend needs no reachability monitor, so a constant true stands in for it.
        const ContexteApplication& contexte = contexteApplication();
        return contexte.backendEmbarque ? Flux<bool>::valeur(true) : contexte.kit->joignabilite().flux();
    });

const Provider<bool> estEnLigneProvider = provider(QStringLiteral("estEnLigneProvider"), [](Ref& ref) {
    // Online needs both a network connection and a reachable server. Each counts as true until its
    // stream has given a value, so start-up is treated as online.
    return ref.watch(connectivityStreamProvider).valeur().value_or(true) &&
           ref.watch(joignabiliteServeurProvider).valeur().value_or(true);
});
