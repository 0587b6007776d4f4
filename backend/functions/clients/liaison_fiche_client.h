#pragma once

#include <QString>

#include "platform/values/valeur.h"

class ContexteFonction;

// The two sides of the link of a client file (boutiques/{b}/clients/{c}) to a client account
// (comptes_clients/{uid}), written in the function's transaction.
namespace LiaisonFicheClient
{

// compte_uid and compte_actif true on the file; {boutique_id, client_id} added once to the account's
// fiches_liees and removed from the account the file was linked to before.
void lier(ContexteFonction& contexte,
          const QString& boutiqueId,
          const QString& clientId,
          const Carte& fiche,
          const QString& compteUid,
          const Carte& compte);
// compte_actif false and compte_uid removed on the file; its entry removed from its account's list.
void delier(ContexteFonction& contexte,
            const QString& boutiqueId,
            const QString& clientId,
            const Carte& fiche);

} // namespace LiaisonFicheClient
