#pragma once

#include <optional>

#include <QString>

#include "backend/store/document_stocke.h"
#include "platform/values/valeur.h"

class ContexteFonction;

// Explicit operation keys of server functions (a key sent in the arguments), kept in the store so that a
// repeat through any transport is recognised: the same arguments get the recorded answer, other
// arguments ALREADY_EXISTS "Cet identifiant d'opération a déjà servi pour une autre opération.".
namespace CleIdempotence
{

// The text form of the arguments that a key is bound to.
QString empreinteArguments(const Valeur& arguments);

// The answer recorded for (function, caller, key) with these arguments, none when the key is new.
std::optional<Valeur> reponseEnregistree(ContexteFonction& contexte,
                                         const QString& fonction,
                                         const QString& cle,
                                         const Valeur& arguments);
// Records the answer with the function's other writes (operations_idempotence/{hash}).
void enregistrer(ContexteFonction& contexte,
                 const QString& fonction,
                 const QString& cle,
                 const Valeur& arguments,
                 const Valeur& reponse);

// Where the key names the document the function creates, which holds the arguments' text form in
// champEmpreinte: true when it exists with the same arguments (nothing to do again).
bool documentDejaCree(const std::optional<DocumentStocke>& document,
                      const QString& champEmpreinte,
                      const Valeur& arguments);

} // namespace CleIdempotence
