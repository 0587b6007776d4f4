#pragma once

#include <exception>

#include "backend/http/requete_http.h"
#include "backend/store/erreur_backend.h"

// The one place where failures become HTTP answers: the status's HTTP code and the body
// {"error":{"code","message","status"}} of the protocol (reference §A.10).
int codeHttp(CodeStatut statut);
ReponseHttp reponseErreur(CodeStatut statut, const QString& message);
// The same body under another HTTP code (431, 413, … for what HTTP itself refuses).
ReponseHttp reponseErreur(CodeStatut statut, const QString& message, int codeHttp);
// Maps any exception thrown while handling a request (ErreurBackend, a value error, a JSON error,
// an SQLite error, anything else) to its answer.
ReponseHttp reponsePourException(std::exception_ptr e);
