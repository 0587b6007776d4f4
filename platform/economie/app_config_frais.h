#pragma once

#include <optional>

#include <QString>

#include "platform/values/nombre.h"

class Valeur;

// What a fee breakdown gives: what leaves the wallet, the fee, what the recipient receives. Unrounded.
struct VentilationFrais {
    Nombre montantDebite;
    Nombre frais;
    Nombre montantNet;
};

// A fee or bonus rule of config/reseau: a kind ("pourcentage" or "montant_fixe") and a value, kept
// integer or real as stored.
struct AppConfigFrais {
    QString type = QStringLiteral("montant_fixe");
    Nombre valeur;

    // A rule map; null (absent) gives ("montant_fixe", 0). Throws ErreurValeur for a value that is not a
    // map, a type that is not text or a valeur that is not a number.
    static AppConfigFrais depuisFirestore(const Valeur& regle);

    // The fee for an amount above 0, bounded to [0, montant]; 0 for an unknown kind.
    Nombre calculerFrais(Nombre montant) const;
    // The breakdown of a typed amount (trimmed, decimal point); none when it is not a number above 0.
    // modeNet: the text is the net amount wanted, else the amount to debit.
    std::optional<VentilationFrais> ventilerMontant(const QString& texteSaisi, bool modeNet) const;

    friend bool operator==(const AppConfigFrais& a, const AppConfigFrais& b)
    {
        return a.type == b.type && a.valeur.identique(b.valeur);
    }
};
