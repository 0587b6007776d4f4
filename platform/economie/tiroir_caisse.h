#pragma once

#include <QList>
#include <QString>

#include "platform/values/montant_mineur.h"

// The cash a session's drawer should hold at its count, computed alike by the till that closes it and the
// server that checks the closing.

// One cash movement of the session (mode "especes"): its type and amount.
struct MouvementEspeces {
    QString type; // encaissement_vente, entree_tresorerie (in); remboursement_direct, sortie_tresorerie (out)
    Nombre montant;
};

// The opening float plus the cash in, less the cash out, in the currency's minor units; other types of
// movement count for nothing.
MontantMineur
especesAttendues(Nombre fondOuverture, const QList<MouvementEspeces>& mouvements, int decimales);
