#pragma once

#include <exception>

#include "platform/values/erreur.h"

// A failure found by the replay itself (unreadable payload, unknown type, refused inventory).
class ErreurRejeu : public Erreur
{
public:
    using Erreur::Erreur;
};

// The text kept on a failed queue row: a server function's text, the document client's text (code and
// message), or "Exception: " and the message for everything else.
QString texteEchecRejeu(std::exception_ptr erreur);
