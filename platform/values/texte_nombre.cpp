#include "platform/values/texte_nombre.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

QString texteNombre(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (x == 0)
        return std::signbit(x) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits, then laid out in decimal or exponent form.
    char tampon[64];
    const auto fin = std::to_chars(tampon, tampon + sizeof tampon, std::fabs(x), std::chars_format::scientific).ptr;
    const std::string sci(tampon, fin);
    const auto posE = sci.find('e');
    std::string chiffres = sci.substr(0, posE);
    chiffres.erase(std::remove(chiffres.begin(), chiffres.end(), '.'), chiffres.end());
    const int exposant = std::stoi(sci.substr(posE + 1));

    std::string texte;
    const double absolu = std::fabs(x);
    if (absolu >= 1e-6 && absolu < 1e21) {
        const int n = static_cast<int>(chiffres.size());
        if (exposant < 0) {
            texte = "0." + std::string(static_cast<size_t>(-exposant - 1), '0') + chiffres;
        } else if (exposant + 1 >= n) {
            texte = chiffres + std::string(static_cast<size_t>(exposant + 1 - n), '0') + ".0";
        } else {
            texte = chiffres.substr(0, static_cast<size_t>(exposant + 1)) + "."
                + chiffres.substr(static_cast<size_t>(exposant + 1));
        }
    } else {
        texte = chiffres.substr(0, 1);
        if (chiffres.size() > 1)
            texte += "." + chiffres.substr(1);
        texte += exposant < 0 ? "e-" : "e+";
        texte += std::to_string(std::abs(exposant));
    }
    if (x < 0)
        texte.insert(texte.begin(), '-');
    return QString::fromLatin1(texte.data(), static_cast<qsizetype>(texte.size()));
}

QString texteNombre(qint64 n)
{
    return QString::number(n);
}
