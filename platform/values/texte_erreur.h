#pragma once

#include <exception>

#include <QString>

// The text of a caught failure: the message of the system's errors (Erreur), the what() of any other
// exception, "erreur inconnue" for anything else. The one place a failure becomes text.
QString texteErreur(std::exception_ptr erreur);
