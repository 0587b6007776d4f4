#pragma once

#include <optional>

#include <QString>

#include "platform/values/valeur.h"

class ContexteFonction;
struct DocumentStocke;

// The signatures of a contract (boutiques/{b}/contrats/{id}), recorded by the signing functions.
namespace SignatureContrat
{

// The index in `signataires` of the client file's level-2 signatory, none without one.
std::optional<qsizetype> indexNiveau2(const Carte& contrat, const QString& clientId);
bool estSigne(const Carte& signataire);
// signataires[index] "signe" with date_signature (server clock), signature_url and the further fields;
// the contract "signe" once every signatory has signed. Written in the function's transaction with
// appareil_id, auteur_id and modif_timestamp. Returns the contract's status.
Valeur enregistrer(ContexteFonction& contexte,
                   const DocumentStocke& contrat,
                   qsizetype index,
                   const Valeur& signatureUrl,
                   const Carte& autresChamps,
                   const QString& appareilId);

} // namespace SignatureContrat
