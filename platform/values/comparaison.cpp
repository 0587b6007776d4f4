/*
 * Gives values of mixed types one total order, from which equality is also derived. The type's
 * rank decides first; only values of equal rank reach a comparison specific to their type. Lists
 * and maps call back into the general comparison for their elements, so nesting is handled by
 * recursion to any depth. Text comparison is shared by strings, reference segments and map keys,
 * which keeps their orders consistent.
 */
#include "platform/values/comparaison.h"

#include <algorithm>
#include <cmath>

#include "platform/values/valeur.h"

namespace
{

// Gives 0 when neither side is smaller, which would include NaN; comparerNombres therefore sorts
// out NaN before calling it.
int signe(long double a, long double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Needs only the < operator of the type, and gives -1, 0 or 1.
template <typename T> int comparerSimple(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int comparerNombres(const Valeur& a, const Valeur& b)
{
    // Two integers are compared as they are, with no conversion to floating point.
    if (a.estEntier() && b.estEntier())
        return comparerSimple(a.versEntier(), b.versEntier());
    const bool nanA = a.estReel() && std::isnan(a.versReel());
    const bool nanB = b.estReel() && std::isnan(b.versReel());
    // NaN needs its own rule because each < with it is false. Two NaN give 0, and NaN against -5
    // gives -1, so it sorts before all other numbers.
    if (nanA || nanB)
        return nanA == nanB ? 0 : (nanA ? -1 : 1);
    // long double holds every int64 and every double exactly.
    const auto x =
        a.estEntier() ? static_cast<long double>(a.versEntier()) : static_cast<long double>(a.versReel());
    const auto y =
        b.estEntier() ? static_cast<long double>(b.versEntier()) : static_cast<long double>(b.versReel());
    return signe(x, y);
}

// Order of code points (the order of UTF-8 bytes), not of UTF-16 units.
int comparerTextes(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Surrogates (0xD800 to 0xDFFF) encode code points above 0xFFFF but are smaller than the
        // units 0xE000 to 0xFFFF. The mapping swaps the two blocks: U+1F600 starts with 0xD83D,
        // ranked 0xF83D, while U+FF5E is ranked 0xF75E, so U+1F600 comes later, as it should.
        // Order inside each block is kept.
        auto rang = [](char16_t u) -> int {
            if (u >= 0xD800 && u < 0xE000)
                return u + 0x2000;
            if (u >= 0xE000)
                return u - 0x800;
            return u;
        };
        // The first differing unit settles the order; the rest of both texts is not read.
        return comparerSimple(rang(x), rang(y));
    }
    // With a common prefix the shorter text comes first: ab before abc.
    return comparerSimple(a.size(), b.size());
}

int comparerReferences(const QString& a, const QString& b)
{
    // Splitting matters because some characters sort before the slash. As plain text a-b/c would
    // precede a/b, but by segments a comes before a-b, so a/b is first.
    const QStringList sa = a.split(QLatin1Char('/'));
    const QStringList sb = b.split(QLatin1Char('/'));
    const qsizetype n = std::min(sa.size(), sb.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (const int c = comparerTextes(sa[i], sb[i]); c != 0)
            return c;
    }
    return comparerSimple(sa.size(), sb.size());
}

int comparerListes(const Liste& a, const Liste& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (const int c = comparerValeurs(a[i], b[i]); c != 0)
            return c;
    }
    // Length counts only when all shared positions are equal: [1] < [1, 0], yet [1, 0] < [2].
    return comparerSimple(a.size(), b.size());
}

int comparerCartes(const Carte& a, const Carte& b)
{
    // Both key lists are sorted with the same text order as the comparison below, so the order in
    // which a map gives its keys has no effect.
    auto trier = [](const Carte& c) {
        QStringList cles = c.cles();
        std::sort(cles.begin(), cles.end(),
                  [](const QString& x, const QString& y) { return comparerTextes(x, y) < 0; });
        return cles;
    };
    const QStringList ka = trier(a);
    const QStringList kb = trier(b);
    const qsizetype n = std::min(ka.size(), kb.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Key and value are compared pair by pair, the key first. {a: 1, b: 2} comes before {a: 2}
        // because the values of a differ, even though the first map is larger.
        if (const int c = comparerTextes(ka[i], kb[i]); c != 0)
            return c;
        // Both lookups are dereferenced directly, since each key was taken from the map it is
        // looked up in.
        if (const int c = comparerValeurs(*a.trouver(ka[i]), *b.trouver(kb[i])); c != 0)
            return c;
    }
    return comparerSimple(ka.size(), kb.size());
}

} // namespace

// A new value type needs a rank here and a case in comparerValeurs; without the latter, two such
// values would compare as equal.
int classeDeType(const Valeur& v)
{
    switch (v.type()) {
    case Valeur::Type::Nul:
        return 0;
    case Valeur::Type::Booleen:
        return 1;
    case Valeur::Type::Entier:
    case Valeur::Type::Reel:
        // One shared rank lets 3 and 3.5 reach comparerNombres instead of being ordered by type.
        return 2;
    case Valeur::Type::Horodatage:
        return 3;
    case Valeur::Type::Texte:
        return 4;
    case Valeur::Type::Octets:
        return 5;
    case Valeur::Type::Reference:
        return 6;
    case Valeur::Type::PointGeo:
        return 7;
    case Valeur::Type::Liste:
        return 8;
    case Valeur::Type::Carte:
        return 9;
    case Valeur::Type::Sentinelle:
        return 10;
    }
    return 10;
}

int comparerValeurs(const Valeur& a, const Valeur& b)
{
    const int ca = classeDeType(a);
    const int cb = classeDeType(b);
    // Past this test both values have the same type, or are an integer and a real. Switching on
    // the type of a alone is therefore enough.
    if (ca != cb)
        return comparerSimple(ca, cb);
    switch (a.type()) {
    case Valeur::Type::Nul:
    case Valeur::Type::Sentinelle:
        // Nothing tells two nulls apart, and two sentinels also count as equal whatever they hold.
        return 0;
    case Valeur::Type::Booleen:
        return comparerSimple(a.versBooleen(), b.versBooleen());
    case Valeur::Type::Entier:
    case Valeur::Type::Reel:
        return comparerNombres(a, b);
    case Valeur::Type::Horodatage:
        return comparerSimple(a.versHorodatage(), b.versHorodatage());
    case Valeur::Type::Texte:
        return comparerTextes(a.versTexte(), b.versTexte());
    case Valeur::Type::Octets:
        return comparerSimple(a.versOctets(), b.versOctets());
    case Valeur::Type::Reference:
        return comparerReferences(a.versReference().chemin, b.versReference().chemin);
    case Valeur::Type::PointGeo: {
        const PointGeo pa = a.versPointGeo();
        const PointGeo pb = b.versPointGeo();
        // Latitude decides first, longitude only on a tie: (45, 3) comes before (45.5, -10).
        if (const int c = signe(pa.latitude, pb.latitude); c != 0)
            return c;
        return signe(pa.longitude, pb.longitude);
    }
    case Valeur::Type::Liste:
        return comparerListes(a.liste(), b.liste());
    case Valeur::Type::Carte:
        return comparerCartes(a.carte(), b.carte());
    }
    return 0;
}

bool egalesEnBase(const Valeur& a, const Valeur& b)
{
    // Inherits the rules of the order, so two NaN are equal here, unlike with the C++ operator.
    return comparerValeurs(a, b) == 0;
}
