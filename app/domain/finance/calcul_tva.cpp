#include "app/domain/finance/calcul_tva.h"

#include <charconv>
#include <cmath>
#include <string>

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

    qint64 f = 1;
    for (int i = 0; i < decimales; ++i)
        f *= 10;
    const qint64 signe = montant < 0 ? -1 : 1;
    // Products in binary floating point: 10.005 is stored slightly above 10.005, so at 2 decimals it
    // gives 1001 minor units; 1.005 is stored below and gives 100.
    const qint64 b = arrondi(std::fabs(montant) * static_cast<double>(f));
    const qint64 c = arrondi(taux * 10000);

    // 128-bit intermediates: the same quotients as 64-bit ones wherever those do not overflow.
    qint64 ht = 0;
    qint64 tva = 0;
    qint64 ttc = 0;
    if (modeHt) {
        const __int128 num = __int128(2) * b * c + kMillion;
        tva = static_cast<qint64>(num / (2 * kMillion));
        ht = b;
        ttc = b + tva;
    } else {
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
    try {
        if (MontantMineur(*n, decimales).estPositif())
            return n;
    } catch (const ErreurValeur&) {
    }
    return std::nullopt;
}
