#pragma once

#include <optional>

#include "platform/cloud/utilisateur_cloud.h"
#include "platform/state/conteneur.h"

class AuthentificationCloud;
class BaseDocuments;
class StockageCloud;

// The authentication client of the application's kit.
extern const Provider<AuthentificationCloud*> firebaseAuthProvider;
// The document database of the application's kit.
extern const Provider<BaseDocuments*> firestoreProvider;
// The file storage of the application's kit.
extern const Provider<StockageCloud*> firebaseStorageProvider;
// The signed-in user, or none, from the authentication client's state changes.
extern const ProviderFlux<std::optional<UtilisateurCloud>> authStateProvider;
// One online flag per report of the connectivity monitor.
extern const ProviderFlux<bool> connectivityStreamProvider;
// Whether the backend answers the kit; always with the embedded backend.
extern const ProviderFlux<bool> joignabiliteServeurProvider;
// Online when the last network report is not "none" and the backend answers; online until the first
// report, the last state kept when a stream fails.
extern const Provider<bool> estEnLigneProvider;
