#pragma once

#include <qcoro/qcorotask.h>

#include "platform/values/valeur.h"

// Plain document creation over REST: no precondition, no server-time field, no time limit.
namespace FirestoreRestWriteService
{
// Gives the id the server gave the new document.
QCoro::Task<QString> creerDocument(QString cheminCollection, Carte donnees);
} // namespace FirestoreRestWriteService
