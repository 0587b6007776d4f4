/*
 * Turns typed text into numbers and amounts. lireNombreSaisi swaps commas for points and hands
 * over to lireNombrePoint, which checks the syntax by hand and then converts with from_chars. The
 * two lireMontantPositif functions stack stricter conditions on that result and return the parsed
 * number itself, not a rounded one.
 */
#include "app/domain/finance/calcul_tva.h"

#include <charconv>
#include <string>

std::optional<Nombre> lireNombreSaisi(const QString& texte)
{
    QString t = texte;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return lireNombrePoint(t);
}

std::optional<Nombre> lireNombrePoint(const QString& texte)
{
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return std::nullopt;

    // Syntax: [+-] digits [. digits] [(e|E) [+-] digits], at least one digit before the exponent.
    const QByteArray octets = t.toLatin1();
    if (octets.size() != t.size())
        return std::nullopt;
    const char* p = octets.constData();
    const char* const fin = p + octets.size();
    const char* debut = p;
    if (p < fin && (*p == '+' || *p == '-'))
        ++p;
    // Counts the digits on both sides of the point together, so ".5" and "5." pass while "." alone
    // does not.
    int chiffres = 0;
    while (p < fin && *p >= '0' && *p <= '9') {
        ++p;
        ++chiffres;
    }
    bool entier = true;
    if (p < fin && *p == '.') {
        entier = false;
        ++p;
        while (p < fin && *p >= '0' && *p <= '9') {
            ++p;
            ++chiffres;
        }
    }
    if (chiffres == 0)
        return std::nullopt;
    if (p < fin && (*p == 'e' || *p == 'E')) {
        entier = false;
        ++p;
        if (p < fin && (*p == '+' || *p == '-'))
            ++p;
        int chiffresExposant = 0;
        while (p < fin && *p >= '0' && *p <= '9') {
            ++p;
            ++chiffresExposant;
        }
        if (chiffresExposant == 0)
            return std::nullopt;
    }
    if (p != fin)
        return std::nullopt;

    // from_chars accepts a leading minus but not a plus.
    if (*debut == '+')
        ++debut;
    if (entier) {
        qint64 n = 0;
        const auto [fin2, err] = std::from_chars(debut, fin, n);
        if (err == std::errc() && fin2 == fin)
            return Nombre(n);
        // Too large for 64 bits: read as a real.
    }
    double x = 0;
    const auto [fin3, err] = std::from_chars(debut, fin, x);
    if (fin3 != fin || (err != std::errc() && err != std::errc::result_out_of_range))
        return std::nullopt;
    // from_chars leaves x untouched when the value is out of range; strtod supplies the infinity
    // or the near-zero value instead. "1e999" is thus read as infinite, and lireMontantPositif
    // refuses it through estFini.
    if (err == std::errc::result_out_of_range)
        x = std::strtod(std::string(debut, fin).c_str(), nullptr);
    return Nombre(x);
}

std::optional<Nombre> lireMontantPositif(const QString& texte)
{
    const std::optional<Nombre> n = lireNombrePoint(texte.trimmed());
    if (!n || !n->estFini() || !(*n > Nombre(0)))
        return std::nullopt;
    return n;
}

std::optional<Nombre> lireMontantPositif(const QString& texte, int decimales)
{
    const std::optional<Nombre> n = lireMontantPositif(texte);
    if (!n)
        return std::nullopt;
    // An ErreurValeur from the conversion to minor units ends as no amount, not as an error for
    // the caller.
    try {
        if (MontantMineur(*n, decimales).estPositif())
            return n;
    } catch (const ErreurValeur&) {
    }
    return std::nullopt;
}
