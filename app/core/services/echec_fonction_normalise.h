#pragma once

#include <QString>

// A server-function failure as the invitation and dealer-collaborator operations read it: the code
// lower-cased with "_" as "-", the message trimmed, and whether it is a transport failure ("http-…",
// "unknown", "unavailable", "unauthenticated", "deadline-exceeded") or carries no message.
struct EchecFonctionNormalise {
    QString code;
    QString message;
    bool generique = false;

    static EchecFonctionNormalise depuis(const QString& code, const QString& message);
    // What the user is told for a generic failure.
    static QString texteGenerique();
};
