#pragma once

#include <QString>

// The kit's error codes, from what the backend answers.

// A canonical status ("PERMISSION_DENIED") → "permission-denied"; an unknown status gives "unknown".
QString codeDepuisStatut(const QString& statut);
// When the body has no status: from the HTTP status (400 → "invalid-argument", 409 → "aborted", ...).
QString codeDepuisCodeHttp(int codeHttp);
// The accounts service's message ("EMAIL_EXISTS", "WEAK_PASSWORD : …") → "email-already-in-use", ...;
// an unknown message gives "internal-error".
QString codeDepuisMessageComptes(const QString& message);
// The text of a refusal of the accounts service: a French one for the refusals that no screen names
// (too many attempts), the service's message otherwise.
QString texteDepuisMessageComptes(const QString& message);
