#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

// Texts of the catalogue-request screens.
namespace DemandeFormats
{

// nombre(valeur), then a no-break space and the code when there is one.
QString montant(const QString& deviseCode, double valeur);
// At most two decimals, halves away from zero, digits grouped by three with no-break spaces, a decimal
// comma with one final zero dropped: 1234.5 → "1 234,5", 2.05 → "2,05", -3.25 → "-3,25".
QString nombre(double valeur);
// "05/03/2025 à 09h07", in local time.
QString dateHeure(const QDateTime& date);
// "à l'instant", "il y a 5 min", "il y a 3 h", "il y a 2 j"; "" without a date.
QString anciennete(const std::optional<QDateTime>& date, const QDateTime& maintenant);
// The search key: lower case, then the accents of the request table removed (ì, ò and å kept).
QString normaliser(const QString& texte);
// "Rendez-vous", "Vente", "Bon de commande client", "Devis" for an attached element's type; else "Élément".
QString libelleElement(const QString& type);
// The digits 0 to 9 of the text, in order.
QString chiffresSeulement(const QString& texte);

} // namespace DemandeFormats
