#pragma once

#include <chrono>

#include <QString>
#include <qcoro/qcorotask.h>

class Horloge;
class StockageCloud;
struct OperationRejouee;

// Replay of the stock postings, receptions, inventory validations and signatures.
namespace RejeuOperations
{
inline constexpr std::chrono::seconds attenteValidationInventaire{3};
// Why the backend refused a validation, after "Validation rejetée : " here and on the gaps screen.
inline const QString texteStockChangeDepuisCreation = QStringLiteral(
    "le stock a changé depuis la création de cette session (une réception, une entrée rapide, ou un autre "
    "inventaire a modifié le stock entretemps). Annulez cette session et recréez-en une nouvelle avec un "
    "stock théorique à jour.");
inline const QString texteValidationRejetee =
    QStringLiteral("Validation rejetée : ") + texteStockChangeDepuisCreation;

// The payload is the function's argument map, unchanged.
QCoro::Task<> appelerFonctionStock(QString nomFonction, OperationRejouee operation);
QCoro::Task<> rejouerReception(OperationRejouee operation);
// The re-read waits attenteValidationInventaire on the clock.
QCoro::Task<> rejouerValidationInventaire(OperationRejouee operation, const Horloge& horloge);
// The signed document may still wait in the kit's own queue of writes (one made offline), sent from the
// same return of the connection: while it is not on the server the replay waits attenteDocumentSigne on
// the clock, up to attentesDocumentSigne times, then fails.
inline constexpr std::chrono::seconds attenteDocumentSigne{1};
inline constexpr int attentesDocumentSigne = 30;
inline const QString texteDocumentSigneAbsent = QStringLiteral(
    "Le document signé n'est pas encore sur le serveur : relancez l'envoi de la signature une fois qu'il y "
    "sera.");
QCoro::Task<> rejouerSignature(OperationRejouee operation, StockageCloud& stockage, const Horloge& horloge);
} // namespace RejeuOperations
