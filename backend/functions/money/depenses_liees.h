#pragma once

#include <QString>

#include "platform/values/nombre.h"

class ContexteFonction;

// The sum of montant_enc of the shop's expenses linked to one document (document_lie_type and
// document_lie_id), read in the function's transaction, added exactly to the millionth: an integer while
// every amount is one; an amount that is not a number counts 0.
Nombre depensesLiees(ContexteFonction& contexte,
                     const QString& boutiqueId,
                     const QString& typeDocument,
                     const QString& documentId);
