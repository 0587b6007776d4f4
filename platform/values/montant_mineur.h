#pragma once

#include <compare>

#include <QtGlobal>

#include "platform/values/nombre.h"

class Valeur;

// An amount counted in a currency's minor units (10^decimales per unit): sums and comparisons are exact.
// A real is read through its shortest decimal text, then rounded half away from zero to the decimals,
// so 0.1 + 0.2 makes 30 hundredths and 1.005 makes 101.
class MontantMineur
{
public:
    // Throws ErreurValeur for a value that is not finite or beyond 10^15 units, or decimals outside 0..6.
    MontantMineur(Nombre montant, int decimales);
    // A number of the value model, 0 when it is not a number (an absent field).
    static MontantMineur depuisValeur(const Valeur& v, int decimales);
    static MontantMineur depuisUnites(qint64 unites, int decimales);

    qint64 unites() const { return m_unites; }
    int decimales() const { return m_decimales; }
    // As stored: an integer when whole, otherwise the real of the rounded amount.
    Nombre versNombre() const;
    Valeur versValeur() const;
    // Rounded to whole currency units, halves away from zero.
    qint64 arrondiEntier() const;

    bool estPositif() const { return m_unites > 0; }
    bool estNegatif() const { return m_unites < 0; }
    bool estNul() const { return m_unites == 0; }

    friend MontantMineur operator+(MontantMineur a, MontantMineur b);
    friend MontantMineur operator-(MontantMineur a, MontantMineur b);
    MontantMineur operator-() const { return depuisUnites(-m_unites, m_decimales); }
    MontantMineur& operator+=(MontantMineur b) { return *this = *this + b; }
    MontantMineur& operator-=(MontantMineur b) { return *this = *this - b; }
    friend bool operator==(MontantMineur a, MontantMineur b);
    friend std::strong_ordering operator<=>(MontantMineur a, MontantMineur b);

private:
    MontantMineur() = default;

    qint64 m_unites = 0;
    int m_decimales = 0;
};

// The amount rounded to the decimals, as stored: an integer when whole.
Nombre arrondirMontant(Nombre montant, int decimales);

// Decimal quantities (weights, volumes) are entered and compared to the millionth.
inline constexpr int decimalesQuantite = 6;
// The quantity rounded to decimalesQuantite; an integer stays an integer, a real stays a real (one beyond
// 10^9 is left as it is).
Nombre arrondirQuantite(Nombre quantite);
