#pragma once

#include <optional>

#include "platform/cloud/utilisateur_cloud.h"
#include "platform/state/conteneur.h"

class AuthentificationCloud;
class BaseDocuments;

// The authentication client of the application's kit.
extern const Provider<AuthentificationCloud*> firebaseAuthProvider;
// The document database of the application's kit.
extern const Provider<BaseDocuments*> firestoreProvider;
// The signed-in user, or none, from the authentication client's state changes.
extern const ProviderFlux<std::optional<UtilisateurCloud>> authStateProvider;
// One online flag per report of the connectivity monitor.
extern const ProviderFlux<bool> connectivityStreamProvider;
// The last flag reported; online until the first report, kept when the stream fails.
extern const Provider<bool> estEnLigneProvider;
