#pragma once

#include <exception>
#include <optional>

#include <QString>

// What the user reads when the shop's backend does not answer.
extern const QString messageServeurInjoignable;

// For a failure where the backend did not answer (refused connection, unknown host, no answer in
// time), from the kit, the REST client or a server-function call: messageServeurInjoignable, with the
// technical text written to the log. None for any other failure.
std::optional<QString> messageEchecReseau(std::exception_ptr erreur);
