#pragma once

#include <optional>

#include "backend/store/document_stocke.h"
#include "backend/store/ecriture.h"

// The pure part of a commit: what one write makes of a document. Internal to the store.

// Refuses (INVALID_ARGUMENT) fields that the database cannot hold: empty or reserved names, sentinels,
// an array directly inside an array, a document over 1 MiB.
void validerChamps(const Carte& champs);

// The fields after an update write (mask or full replacement), before its transforms.
Carte champsApresMiseAJour(const std::optional<DocumentStocke>& actuel, const Ecriture& ecriture);

// Applies one transform in place and gives its transform result.
Valeur appliquerTransformation(Carte& champs, const Transformation& t, const Horodatage& heureServeur);

// Throws NOT_FOUND, ALREADY_EXISTS or FAILED_PRECONDITION when the precondition does not hold.
void verifierPrecondition(const Precondition& p,
                          const std::optional<DocumentStocke>& actuel,
                          const QString& nom);
