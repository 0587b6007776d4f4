/*
 * Splits an amount into its net, tax and gross parts using whole minor units. The inputs are
 * checked, the magnitude and the rate become integers, one part is found by a rounded integer
 * division and the other by adding or subtracting. The sign and the decimal scale come back at the
 * very end, so net plus tax equals gross in minor units.
 */
#include "platform/economie/tva.h"

#include <cmath>

#include "platform/values/texte_nombre.h"

namespace
{

constexpr qint64 kMillion = 1'000'000;

// Nearest integer, halves away from zero.
qint64 arrondi(double x)
{
    return static_cast<qint64>(std::llround(x));
}

} // namespace

QString ResultatTva::texte() const
{
    return QStringLiteral("ResultatTva(ht: %1, tva: %2, ttc: %3)")
        .arg(texteNombre(ht), texteNombre(tva), texteNombre(ttc));
}

QString CalculTvaException::texte() const
{
    return QStringLiteral("CalculTvaException: ") + message();
}

bool tauxTvaValide(double taux)
{
    // The finiteness test also turns away NaN.
    return std::isfinite(taux) && taux >= 0 && taux <= 100;
}

bool tauxTvaValide(Nombre taux)
{
    return tauxTvaValide(taux.versReel());
}

ResultatTva calculerTva(int decimales, const QString& modePrix, double montant, double taux)
{
    if (!tauxTvaValide(taux))
        throw CalculTvaException(QStringLiteral("Le taux de TVA doit être compris entre 0 et 100."));
    const bool modeHt = modePrix == QLatin1String("ht");
    if (!modeHt && modePrix != QLatin1String("ttc"))
        throw CalculTvaException(QStringLiteral("Mode de prix inconnu : ") + modePrix);
    if (!std::isfinite(montant))
        throw CalculTvaException(QStringLiteral("Montant invalide."));
    if (decimales < 0 || decimales > 6)
        throw CalculTvaException(QStringLiteral("Nombre de décimales invalide."));

    // The check above keeps this power of ten between 1 and 1,000,000.
    qint64 f = 1;
    for (int i = 0; i < decimales; ++i)
        f *= 10;
    // The sign is set aside because the divisions below round by adding half the divisor and then
    // truncating, which is right for non-negative numbers. A refund thus mirrors the matching
    // sale.
    const qint64 signe = montant < 0 ? -1 : 1;
    // Products in binary floating point: 10.005 is stored slightly above 10.005, so at 2 decimals it
    // gives 1001 minor units; 1.005 is stored below and gives 100.
    const qint64 b = arrondi(std::fabs(montant) * static_cast<double>(f));
    // The rate in ten-thousandths of a percent: 18 becomes 180000, and c / kMillion is the
    // fraction 0.18. Finer digits of the rate are rounded away.
    const qint64 c = arrondi(taux * 10000);

    // 128-bit intermediates: the same quotients as 64-bit ones wherever those do not overflow.
    qint64 ht = 0;
    qint64 tva = 0;
    qint64 ttc = 0;
    if (modeHt) {
        // Computes b × c / kMillion to the nearest unit, halves up. With b = 25 and c = 180000 the
        // exact tax is 4.5: num is 10,000,000, and divided by 2,000,000 it gives 5.
        const __int128 num = __int128(2) * b * c + kMillion;
        tva = static_cast<qint64>(num / (2 * kMillion));
        ht = b;
        ttc = b + tva;
    } else {
        // The net part is b × kMillion / (kMillion + c), rounded the same way: b = 1180 at 18%
        // gives 1000. The tax is then the difference, 180, and not a second rounding that could
        // break the sum.
        const __int128 num = __int128(2) * b * kMillion + c + kMillion;
        const __int128 den = __int128(2) * (c + kMillion);
        ht = static_cast<qint64>(num / den);
        ttc = b;
        tva = b - ht;
    }
    const double fr = static_cast<double>(f);
    return ResultatTva{static_cast<double>(signe * ht) / fr, static_cast<double>(signe * tva) / fr,
                       static_cast<double>(signe * ttc) / fr};
}
