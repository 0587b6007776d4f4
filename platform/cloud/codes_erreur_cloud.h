#pragma once

#include <QString>

// The kit's error codes, from what the backend answers.

// A canonical status ("PERMISSION_DENIED") → "permission-denied"; an unknown status gives "unknown".
QString codeDepuisStatut(const QString& statut);
// When the body has no status: from the HTTP status (400 → "invalid-argument", 409 → "aborted", ...).
QString codeDepuisCodeHttp(int codeHttp);
// Whether a write that the backend refused with this code is kept and tried again, as the hosted kits
// decide: the backend busy, failing or too slow (unavailable, resource-exhausted, internal,
// deadline-exceeded, unknown, cancelled), a conflict (aborted) and the token (unauthenticated, tried
// with a new one). Every other code is permanent.
bool estCodePassager(const QString& code);
// The accounts service's message ("EMAIL_EXISTS", "WEAK_PASSWORD : …") → "email-already-in-use", ...;
// an unknown message gives "internal-error".
QString codeDepuisMessageComptes(const QString& message);
// The text of a refusal of the accounts service: a French one for the refusals that no screen names
// (too many attempts), the service's message otherwise.
QString texteDepuisMessageComptes(const QString& message);
// The message of a failure with this code: for the access rules' permission refusal the French text of
// a refused read (lecture) or of a refused operation; the backend's message otherwise (a server
// function's refusal keeps its own).
QString messageDepuisRefus(const QString& code, const QString& messageServeur, bool lecture);
