#pragma once

#include <QString>

#include "platform/values/montant_mineur.h"

class ContexteFonction;

// The sum of montant_enc of the shop's expenses linked to one document (document_lie_type and
// document_lie_id), read in the function's transaction, in the shop currency's minor units; an amount
// that is not a number counts 0.
MontantMineur depensesLiees(ContexteFonction& contexte,
                            const QString& boutiqueId,
                            const QString& typeDocument,
                            const QString& documentId);
