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

// Whether the failure is transient, as the document kit decides for its queued writes: no answer, or
// the backend busy, failing, too slow, in conflict, or the token refused. The row is then sent again
// (with the same operation id) rather than marked failed.
bool estEchecPassager(std::exception_ptr erreur);
