#pragma once

#include <QString>

#include "platform/values/erreur.h"
#include "platform/values/nombre.h"

// The single VAT computation of the system, shared by the till and the server.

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
