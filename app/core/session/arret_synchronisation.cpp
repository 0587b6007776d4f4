#include "app/core/session/arret_synchronisation.h"

#include "app/core/providers/firestore_sync_service_provider.h"
#include "app/core/sync/firestore_sync_service.h"
#include "platform/state/conteneur.h"

void arreterSynchronisation(const Ref& ref)
{
    // A mirror never built has nothing to stop: reading it would build it.
    if (ref.conteneur().contient(firestoreSyncServiceProvider))
        ref.read(firestoreSyncServiceProvider)->arreter();
}
