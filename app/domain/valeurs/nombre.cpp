/*
 * Implements a number that is either a 64-bit integer or a double, m_estReel telling which field
 * counts. Two integers are handled on their integer fields, without rounding; as soon as one side
 * is real, both go through versReel. Conversion from and to Valeur keeps the kind.
 */
#include "app/domain/valeurs/nombre.h"

#include <cmath>
#include <limits>

#include "platform/values/erreur.h"
#include "platform/values/texte_nombre.h"
#include "platform/values/valeur.h"

namespace
{

// Signed overflow is undefined in C++, so the operators compute on quint64, which wraps, and
// convert back here: the largest qint64 plus 1 gives the smallest.
qint64 enveloppe(quint64 x)
{
    return static_cast<qint64>(x);
}

} // namespace

Nombre Nombre::depuisValeur(const Valeur& v, Nombre defaut, const QString& champ)
{
    if (v.estNul())
        return defaut;
    if (v.estEntier())
        return Nombre(v.versEntier());
    if (v.estReel())
        return Nombre(v.versReel());
    throw ErreurValeur(champ.isEmpty() ? QStringLiteral("Un nombre était attendu.")
                                       : QStringLiteral("Le champ %1 doit être un nombre.").arg(champ));
}

Nombre Nombre::depuisValeur(const Valeur& v)
{
    return depuisValeur(v, Nombre(0));
}

qint64 Nombre::versEntier() const
{
    if (!m_estReel)
        return m_entier;
    // NaN and the infinities have no integer value, and casting them would be undefined.
    if (!std::isfinite(m_reel))
        return 0;
    const double t = std::trunc(m_reel);
    // The literal is 2^63 as a double, one past the largest qint64. Casting from there on would be
    // undefined, so the result is clamped.
    if (t >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (t <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(t);
}

bool Nombre::estFini() const
{
    return !m_estReel || std::isfinite(m_reel);
}

Valeur Nombre::versValeur() const
{
    if (m_estReel)
        return Valeur(m_reel);
    return Valeur(m_entier);
}

QString Nombre::texte() const
{
    return m_estReel ? texteNombre(m_reel) : texteNombre(m_entier);
}

Nombre operator+(Nombre a, Nombre b)
{
    if (a.estEntier() && b.estEntier())
        return Nombre(enveloppe(static_cast<quint64>(a.m_entier) + static_cast<quint64>(b.m_entier)));
    return Nombre(a.versReel() + b.versReel());
}

Nombre operator-(Nombre a, Nombre b)
{
    if (a.estEntier() && b.estEntier())
        return Nombre(enveloppe(static_cast<quint64>(a.m_entier) - static_cast<quint64>(b.m_entier)));
    return Nombre(a.versReel() - b.versReel());
}

Nombre operator*(Nombre a, Nombre b)
{
    if (a.estEntier() && b.estEntier())
        return Nombre(enveloppe(static_cast<quint64>(a.m_entier) * static_cast<quint64>(b.m_entier)));
    return Nombre(a.versReel() * b.versReel());
}

double operator/(Nombre a, Nombre b)
{
    // A zero divisor does not throw: 1 / 0 gives infinity and 0 / 0 gives NaN, which estFini
    // detects.
    return a.versReel() / b.versReel();
}

Nombre Nombre::operator-() const
{
    if (m_estReel)
        return Nombre(-m_reel);
    return Nombre(enveloppe(0 - static_cast<quint64>(m_entier)));
}

bool operator==(Nombre a, Nombre b)
{
    // As doubles, 9007199254740993 and 9007199254740992 would compare equal.
    if (a.estEntier() && b.estEntier())
        return a.m_entier == b.m_entier;
    return a.versReel() == b.versReel();
}

std::partial_ordering operator<=>(Nombre a, Nombre b)
{
    if (a.estEntier() && b.estEntier())
        return a.m_entier <=> b.m_entier;
    return a.versReel() <=> b.versReel();
}

bool Nombre::identique(Nombre autre) const
{
    if (m_estReel != autre.m_estReel)
        return false;
    // Unlike with ==, NaN matches NaN here.
    if (m_estReel)
        return m_reel == autre.m_reel || (std::isnan(m_reel) && std::isnan(autre.m_reel));
    return m_entier == autre.m_entier;
}
