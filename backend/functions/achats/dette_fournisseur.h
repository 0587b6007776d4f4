#pragma once

#include <optional>

#include <QString>

#include "backend/store/ecriture.h"

class MontantMineur;

// The raise of boutiques/{b}/fournisseurs/{id}.solde_dette_enc by an amount bought on credit: none
// unless the payment mode is "credit_fournisseur", a supplier is named and the amount is not 0.
// The caller checks that the supplier exists (the write requires it).
std::optional<Ecriture> hausseDetteFournisseur(const QString& boutiqueId,
                                               const QString& fournisseurId,
                                               const QString& modePaiement,
                                               MontantMineur montant);
