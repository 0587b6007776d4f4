/*
 * Turns integers and doubles into text. A finite double goes through std::to_chars in scientific
 * form, and its digits and exponent are then laid out again so that the text shows a point or an
 * exponent.
 */
#include "platform/values/texte_nombre.h"

#include <charconv>
#include <cmath>

QString texteNombre(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Zero is settled here because it lies below the 1e-6 bound of the decimal layout; signbit is
    // needed since -0.0 == 0.
    if (x == 0)
        return std::signbit(x) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits, then laid out in decimal or exponent form.
    char tampon[64];
    const double absolu = std::fabs(x);
    const auto fin = std::to_chars(tampon, tampon + sizeof tampon, absolu, std::chars_format::scientific).ptr;
    const QLatin1String sci(tampon, static_cast<qsizetype>(fin - tampon));
    const qsizetype posE = sci.indexOf(QLatin1Char('e'));
    QString chiffres = QString(sci.left(posE)).remove(QLatin1Char('.'));
    const int exposant = QString(sci.mid(posE + 1)).toInt();
    const qsizetype n = chiffres.size();

    QString texte;
    // 12.5 has digits 125 and exponent 1, so the point falls after 12; 1500 has digits 15 and
    // exponent 3, so two zeros and .0 are appended.
    if (absolu >= 1e-6 && absolu < 1e21) {
        if (exposant < 0)
            texte = QLatin1String("0.") + QString(-exposant - 1, QLatin1Char('0')) + chiffres;
        else if (exposant + 1 >= n)
            texte = chiffres + QString(exposant + 1 - n, QLatin1Char('0')) + QLatin1String(".0");
        else
            texte = chiffres.left(exposant + 1) + QLatin1Char('.') + chiffres.mid(exposant + 1);
    } else {
        texte = chiffres.left(1);
        if (n > 1)
            texte += QLatin1Char('.') + chiffres.mid(1);
        texte +=
            (exposant < 0 ? QLatin1String("e-") : QLatin1String("e+")) + QString::number(std::abs(exposant));
    }
    if (x < 0)
        texte.prepend(QLatin1Char('-'));
    return texte;
}

QString texteNombre(qint64 n)
{
    return QString::number(n);
}
