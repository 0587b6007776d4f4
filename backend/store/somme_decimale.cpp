/*
 * Adds two numbers by schoolbook arithmetic on decimal digit strings, so binary rounding enters
 * only when the result is read back as a double. Each value becomes a Decimal, both are brought to
 * the smaller exponent, and the magnitudes are added or subtracted by sign. The string helpers
 * expect plain digits and work from the last one backwards.
 */
#include "backend/store/somme_decimale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "platform/values/valeur.h"

namespace
{

// (-1)^negatif × chiffres × 10^exposant, chiffres without sign or point.
struct Decimal {
    bool negatif = false;
    std::string chiffres;
    int exposant = 0;
};

Decimal depuisEntier(qint64 n)
{
    Decimal d;
    d.negatif = n < 0;
    // Negating in unsigned arithmetic also covers the lowest qint64, whose magnitude
    // 9223372036854775808 does not fit the signed type.
    const quint64 absolu = d.negatif ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n);
    d.chiffres = std::to_string(absolu);
    return d;
}

// The shortest scientific text that reads back as x ("1.2345e-05").
Decimal depuisReel(double x)
{
    char tampon[64];
    const auto [fin, ec] = std::to_chars(tampon, tampon + sizeof tampon, x, std::chars_format::scientific);
    const std::string texte(tampon, ec == std::errc() ? fin : tampon);
    Decimal d;
    size_t i = 0;
    if (i < texte.size() && texte[i] == '-') {
        d.negatif = true;
        ++i;
    }
    int apresPoint = 0;
    bool point = false;
    for (; i < texte.size() && texte[i] != 'e'; ++i) {
        if (texte[i] == '.') {
            point = true;
            continue;
        }
        d.chiffres += texte[i];
        if (point)
            ++apresPoint;
    }
    const int e = i < texte.size() ? std::stoi(texte.substr(i + 1)) : 0;
    // Dropping the point shifts the exponent by the digits after it: 1234.56 is written
    // 1.23456e+03, giving digits 123456 and exponent 3 - 5 = -2.
    d.exposant = e - apresPoint;
    return d;
}

Decimal depuisValeur(const Valeur& v)
{
    return v.estEntier() ? depuisEntier(v.versEntier()) : depuisReel(v.versReel());
}

// Keeps one zero when there is nothing else, so zero has the single form "0" that sommeDecimale
// tests for.
std::string sansZerosDeTete(const std::string& s)
{
    const size_t premier = s.find_first_not_of('0');
    return premier == std::string::npos ? std::string("0") : s.substr(premier);
}

// Magnitudes without leading zeros.
int comparerMagnitudes(const std::string& a, const std::string& b)
{
    // Without leading zeros the longer text is the larger number; at equal length, text order is
    // numeric order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::string additionner(const std::string& a, const std::string& b)
{
    std::string r;
    int retenue = 0;
    // The loop goes on while a carry remains: 95 + 7 writes 2, 0, then the carried 1, reversed to
    // 102.
    for (size_t i = 0; i < std::max(a.size(), b.size()) || retenue; ++i) {
        int s = retenue;
        if (i < a.size())
            s += a[a.size() - 1 - i] - '0';
        if (i < b.size())
            s += b[b.size() - 1 - i] - '0';
        r += static_cast<char>('0' + s % 10);
        retenue = s / 10;
    }
    std::reverse(r.begin(), r.end());
    return r;
}

// a - b with a >= b.
std::string soustraire(const std::string& a, const std::string& b)
{
    std::string r;
    int emprunt = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // A negative digit borrows from the next: 1000 - 1 gives 0999, trimmed to 999. If a were
        // smaller than b, the last borrow would be lost, hence the comparison in sommeDecimale.
        int s = (a[a.size() - 1 - i] - '0') - emprunt - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        emprunt = s < 0 ? 1 : 0;
        r += static_cast<char>('0' + (s + 10) % 10);
    }
    std::reverse(r.begin(), r.end());
    return sansZerosDeTete(r);
}

} // namespace

double sommeDecimale(const Valeur& a, const Valeur& b)
{
    if (!std::isfinite(a.versReel()) || !std::isfinite(b.versReel()))
        return a.versReel() + b.versReel();
    Decimal x = depuisValeur(a);
    Decimal y = depuisValeur(b);
    const int exposant = std::min(x.exposant, y.exposant);
    // Padding with zeros aligns the units: for 5 + 0.25 the common exponent is -2, so 5 becomes
    // 500, and 500 + 25 = 525 reads back as 5.25.
    x.chiffres = sansZerosDeTete(x.chiffres + std::string(static_cast<size_t>(x.exposant - exposant), '0'));
    y.chiffres = sansZerosDeTete(y.chiffres + std::string(static_cast<size_t>(y.exposant - exposant), '0'));
    std::string chiffres;
    bool negatif = false;
    if (x.negatif == y.negatif) {
        chiffres = additionner(x.chiffres, y.chiffres);
        negatif = x.negatif;
    } else if (comparerMagnitudes(x.chiffres, y.chiffres) >= 0) {
        chiffres = soustraire(x.chiffres, y.chiffres);
        negatif = x.negatif;
    } else {
        chiffres = soustraire(y.chiffres, x.chiffres);
        negatif = y.negatif;
    }
    // A zero sum comes back without sign, even from two negative zeros.
    if (chiffres == "0")
        return 0.0;
    const std::string texte =
        (negatif ? std::string("-") : std::string()) + chiffres + 'e' + std::to_string(exposant);
    double resultat = 0;
    const auto [fin, ec] = std::from_chars(texte.data(), texte.data() + texte.size(), resultat);
    // from_chars leaves resultat unchanged when the value is out of a double's range, so the plain
    // sum decides, infinity included.
    if (ec == std::errc::result_out_of_range)
        return a.versReel() + b.versReel();
    return resultat;
}
