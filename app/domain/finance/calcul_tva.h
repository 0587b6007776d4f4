#pragma once

#include <optional>

#include <QString>

#include "platform/values/erreur.h"
#include "platform/values/montant_mineur.h"
#include "platform/values/nombre.h"

// The single VAT computation of the system and two input helpers.

// One amount split into its parts; each a whole number of minor units, the sign carried to all three.
struct ResultatTva {
    double ht = 0;
    double tva = 0;
    double ttc = 0;

    // "ResultatTva(ht: 1000.0, tva: 180.0, ttc: 1180.0)"
    QString texte() const;
};

// A refusal of the VAT or totals computation, with its French message.
class CalculTvaException : public Erreur
{
public:
    using Erreur::Erreur;
    // "CalculTvaException: " followed by the message.
    QString texte() const;
};

// From an HT amount ("ht") or a TTC amount ("ttc"), exactly in minor units of 10^decimales.
// Checks, in this order: the rate, the mode, the amount, the decimals; throws CalculTvaException.
ResultatTva calculerTva(int decimales, const QString& modePrix, double montant, double taux);

// Finite and within 0..100.
bool tauxTvaValide(double taux);
bool tauxTvaValide(Nombre taux);

// A number typed in French notation: trimmed, every "," read as "."; an integer text gives an
// integer, a decimal text (optional sign, digits, one point, optional exponent) a real; otherwise nothing.
std::optional<Nombre> lireNombreSaisi(const QString& texte);
// The same with a decimal point only: a text holding "," is no number.
std::optional<Nombre> lireNombrePoint(const QString& texte);
// An amount typed in a dialog: lireNombrePoint of the trimmed text, when finite and above 0.
std::optional<Nombre> lireMontantPositif(const QString& texte);
// The same, also above 0 in the currency's minor units (and within their bounds): the typed number.
std::optional<Nombre> lireMontantPositif(const QString& texte, int decimales);
