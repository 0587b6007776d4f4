#include "app/core/session/arret_synchronisation.h"

#include "platform/state/conteneur.h"

// Filled by the mirror of the active shop.
void arreterSynchronisation(const Ref&)
{
}
