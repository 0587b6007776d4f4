/*
 * Turns amounts into whole counts of minor units and back, so that sums and comparisons work on
 * qint64 rather than on doubles. Values enter through the constructor or depuisUnites, which both
 * check the decimals with facteur and refuse amounts beyond limiteUnites, and they leave through
 * versNombre or arrondiEntier. The free functions at the end round a Nombre by passing it through
 * a MontantMineur.
 */
#include "platform/values/montant_mineur.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

constexpr qint64 limiteUnites = 1'000'000'000'000'000; // 10^15

qint64 facteur(int decimales)
{
    if (decimales < 0 || decimales > 6)
        throw ErreurValeur(QStringLiteral("Nombre de décimales invalide : %1.").arg(decimales));
    qint64 f = 1;
    for (int i = 0; i < decimales; ++i)
        f *= 10;
    return f;
}

[[noreturn]] void horsLimites()
{
    throw ErreurValeur(QStringLiteral("Montant invalide."));
}

qint64 borne(qint64 unites)
{
    // The sum of two amounts in range stays near 2·10^15, far from the end of qint64, so operator+
    // and operator- can compute first and be checked here after.
    if (unites >= limiteUnites || unites <= -limiteUnites)
        horsLimites();
    return unites;
}

// The shortest fixed text that reads back as x, rounded half away from zero at the given decimals.
qint64 unitesDuReel(double x, int decimales, qint64 f)
{
    // Checked before the conversion, so that stoll and the product by f fit in qint64.
    if (!std::isfinite(x) || std::fabs(x) * static_cast<double>(f) >= static_cast<double>(limiteUnites))
        horsLimites();
    char tampon[400];
    const auto [fin, ec] =
        std::to_chars(tampon, tampon + sizeof tampon, std::fabs(x), std::chars_format::fixed);
    if (ec != std::errc())
        horsLimites();
    const std::string texte(tampon, fin);
    const size_t point = texte.find('.');
    const std::string fraction = point == std::string::npos ? std::string() : texte.substr(point + 1);
    const auto chiffre = [&](size_t i) { return i < fraction.size() ? fraction[i] - '0' : 0; };
    // With 1.005 and 2 decimals: 1 * 100, the digits 0 and 0 add nothing, and the next digit, 5,
    // adds one unit, which gives 101. The double times 100 would be 100.49… and round to 100.
    qint64 unites = std::stoll(texte.substr(0, point)) * f;
    qint64 poids = f;
    for (int i = 0; i < decimales; ++i) {
        poids /= 10;
        unites += chiffre(static_cast<size_t>(i)) * poids;
    }
    if (chiffre(static_cast<size_t>(decimales)) >= 5)
        ++unites;
    return x < 0 ? -unites : unites;
}

} // namespace

MontantMineur::MontantMineur(Nombre montant, int decimales)
    : m_decimales(decimales)
{
    const qint64 f = facteur(decimales);
    if (montant.estEntier()) {
        const qint64 n = montant.versEntier();
        // Compared before multiplying, so that n * f can't overflow: with 2 decimals, n must stay
        // below 10^13 in size.
        if (n >= limiteUnites / f || n <= -limiteUnites / f)
            horsLimites();
        m_unites = n * f;
    } else {
        m_unites = unitesDuReel(montant.versReel(), decimales, f);
    }
}

MontantMineur MontantMineur::depuisValeur(const Valeur& v, int decimales)
{
    return MontantMineur(v.estNombre() ? Nombre::depuisValeur(v) : Nombre(0), decimales);
}

MontantMineur MontantMineur::depuisUnites(qint64 unites, int decimales)
{
    // Called for its check of the decimals; the result isn't needed.
    facteur(decimales);
    MontantMineur m;
    m.m_unites = borne(unites);
    m.m_decimales = decimales;
    return m;
}

Nombre MontantMineur::versNombre() const
{
    const qint64 f = facteur(m_decimales);
    if (m_unites % f == 0)
        return Nombre(m_unites / f);
    return Nombre(static_cast<double>(m_unites) / static_cast<double>(f));
}

Valeur MontantMineur::versValeur() const
{
    return versNombre().versValeur();
}

qint64 MontantMineur::arrondiEntier() const
{
    const qint64 f = facteur(m_decimales);
    const qint64 reste = m_unites % f;
    const qint64 entier = m_unites / f;
    // The remainder has the sign of m_unites: -250 hundredths give -2 and -50, and 2 * 50 >= 100
    // moves the result to -3.
    if (2 * (reste < 0 ? -reste : reste) >= f && f > 1)
        return entier + (m_unites < 0 ? -1 : 1);
    return entier;
}

MontantMineur operator+(MontantMineur a, MontantMineur b)
{
    Q_ASSERT(a.m_decimales == b.m_decimales);
    return MontantMineur::depuisUnites(a.m_unites + b.m_unites, a.m_decimales);
}

MontantMineur operator-(MontantMineur a, MontantMineur b)
{
    Q_ASSERT(a.m_decimales == b.m_decimales);
    return MontantMineur::depuisUnites(a.m_unites - b.m_unites, a.m_decimales);
}

bool operator==(MontantMineur a, MontantMineur b)
{
    Q_ASSERT(a.m_decimales == b.m_decimales);
    return a.m_unites == b.m_unites;
}

std::strong_ordering operator<=>(MontantMineur a, MontantMineur b)
{
    Q_ASSERT(a.m_decimales == b.m_decimales);
    return a.m_unites <=> b.m_unites;
}

Nombre arrondirMontant(Nombre montant, int decimales)
{
    return MontantMineur(montant, decimales).versNombre();
}

Nombre arrondirQuantite(Nombre quantite)
{
    const double x = quantite.versReel();
    // From 10^9 on, six decimals would reach limiteUnites and the constructor would throw.
    if (quantite.estEntier() || !std::isfinite(x) || std::fabs(x) >= 1e9)
        return quantite;
    const MontantMineur q(quantite, decimalesQuantite);
    // Divided here rather than by versNombre, which would turn a whole real such as 2.0 into an
    // integer.
    return Nombre(static_cast<double>(q.unites()) / static_cast<double>(facteur(decimalesQuantite)));
}
