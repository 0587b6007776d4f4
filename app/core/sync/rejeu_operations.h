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
QCoro::Task<> rejouerSignature(OperationRejouee operation, StockageCloud& stockage);
} // namespace RejeuOperations
