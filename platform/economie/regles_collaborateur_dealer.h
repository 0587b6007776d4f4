#pragma once

#include <QString>

// The creation rules of a dealer collaborator, checked by the dealer's form and again by the backend.
namespace ReglesCollaborateurDealer
{

// 1 to 100 characters once trimmed.
bool nomValide(const QString& nom);
// Once trimmed: at most 254 characters, exactly one "@" with something before it, no white space, and
// after the "@" a "." that is neither its first nor its last character.
bool emailValide(const QString& email);
// 6 to 128 characters, as typed.
bool motDePasseValide(const QString& motDePasse);

} // namespace ReglesCollaborateurDealer
