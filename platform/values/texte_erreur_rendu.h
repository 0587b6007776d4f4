#pragma once

#include <exception>

#include <QString>

// The text as the failure renders itself: "Exception: " and the message for a refusal (an Erreur of the
// base class itself, as the repositories throw), texteErreur for any other failure.
QString texteErreurRendu(std::exception_ptr erreur);
