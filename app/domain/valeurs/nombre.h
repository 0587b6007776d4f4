#pragma once

#include <compare>
#include <concepts>

#include <QString>
#include <QtGlobal>

class Valeur;

// A number as the system stores and computes it: an integer or a real, kept apart (12 is not 12.0).
// Arithmetic follows the stored values: integer with integer stays an integer (wrapping on 64 bits),
// a real on either side gives a real, and a division always gives a real. Comparisons and equality
// are by value (12 == 12.0).
class Nombre
{
public:
    constexpr Nombre() = default; // the integer 0
    template <std::integral T>
    requires(!std::same_as<T, bool>) constexpr Nombre(T n)
        : m_entier(static_cast<qint64>(n))
    {
    }
    constexpr Nombre(double x)
        : m_estReel(true)
        , m_reel(x)
    {
    }

    // A number of the value model; a null value (what an absent field reads as) gives the default; any other
    // type throws ErreurValeur (the message names the field when one is given).
    static Nombre depuisValeur(const Valeur& v, Nombre defaut, const QString& champ = {});
    static Nombre depuisValeur(const Valeur& v); // the integer 0 by default

    bool estEntier() const { return !m_estReel; }
    bool estReel() const { return m_estReel; }
    // The integer (a real is truncated towards zero), or the value as a real.
    qint64 versEntier() const;
    double versReel() const { return m_estReel ? m_reel : static_cast<double>(m_entier); }
    bool estFini() const;

    Valeur versValeur() const;
    // texteNombre of the value: "12" for the integer, "12.0" and "5.5" for reals.
    QString texte() const;

    friend Nombre operator+(Nombre a, Nombre b);
    friend Nombre operator-(Nombre a, Nombre b);
    friend Nombre operator*(Nombre a, Nombre b);
    friend double operator/(Nombre a, Nombre b);
    Nombre operator-() const;
    Nombre& operator+=(Nombre b) { return *this = *this + b; }
    Nombre& operator-=(Nombre b) { return *this = *this - b; }

    friend bool operator==(Nombre a, Nombre b);
    friend std::partial_ordering operator<=>(Nombre a, Nombre b);

    // Same kind and same value (12 and 12.0 differ), as stored.
    bool identique(Nombre autre) const;

private:
    bool m_estReel = false;
    qint64 m_entier = 0;
    double m_reel = 0;
};
