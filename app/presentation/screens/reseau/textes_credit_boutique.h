#pragma once

#include <exception>
#include <optional>

#include <QString>

class Horodatage;
class Nombre;
class QDateTime;

// The texts shared by a shop's plan and wallet views.
namespace TextesCreditBoutique
{

// Rounded to a whole number, half away from zero, no grouping.
QString entier(Nombre n);
// "+" before an amount of 0 or more.
QString entierSigne(Nombre n);
// day/month/year without leading zeros (5/3/2026), local time.
QString date(const QDateTime& moment);
QString date(const Horodatage& moment);
// A server function's refusal: its message, or repli when it gives none; any other failure (the
// backend not reached included): "Erreur : " and its text.
QString messageEchec(std::exception_ptr erreur, const QString& repli);

} // namespace TextesCreditBoutique
