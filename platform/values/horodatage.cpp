/*
 * Holds instants as whole seconds since the Unix epoch plus a nanosecond part that is never
 * negative, and converts them to and from milliseconds, microseconds, QDateTime and RFC 3339 text.
 * The static readers end in the two-argument constructor, which restores that split, so the
 * getters and writers can use plain division on the nanoseconds. Seconds may be negative, hence
 * divPlancher wherever they are cut into days. Text that does not fit the format ends in refuser,
 * which throws ErreurValeur.
 */
#include "platform/values/horodatage.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "platform/values/erreur.h"

namespace
{

constexpr qint64 kNanosParSeconde = 1'000'000'000;

// C++ division drops the fraction towards zero; this one rounds down, so the remainder a - q * b
// takes the sign of b. For a = -1500 and b = 1000 the quotient -1 becomes -2, which leaves 500
// rather than -500.
qint64 divPlancher(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

[[noreturn]] void refuser(QStringView texte)
{
    throw ErreurValeur(QStringLiteral("Horodatage invalide : « %1 ».").arg(texte));
}

// Reads exactly n ASCII digits starting at debut. The length is checked before any character is
// read, so a text that ends early is refused.
int lireChiffres(QStringView texte, qsizetype debut, qsizetype n)
{
    if (debut + n > texte.size())
        refuser(texte);
    int valeur = 0;
    for (qsizetype i = debut; i < debut + n; ++i) {
        const QChar c = texte[i];
        if (c < u'0' || c > u'9')
            refuser(texte);
        valeur = valeur * 10 + (c.unicode() - u'0');
    }
    return valeur;
}

void attendre(QStringView texte, qsizetype pos, std::initializer_list<char16_t> permis)
{
    if (pos >= texte.size())
        refuser(texte);
    for (char16_t c : permis) {
        if (texte[pos] == QChar(c))
            return;
    }
    refuser(texte);
}

} // namespace

Horodatage::Horodatage(qint64 secondes, qint64 nanosecondes)
{
    // Whole seconds, negative ones too, move out of the nanoseconds: (5, -1) gives report = -1 and
    // is stored as 4 s and 999,999,999 ns. Comparison goes field by field, so each instant must
    // have this single form.
    const qint64 report = divPlancher(nanosecondes, kNanosParSeconde);
    m_secondes = secondes + report;
    m_nanos = static_cast<qint32>(nanosecondes - report * kNanosParSeconde);
}

Horodatage Horodatage::depuisMillisecondes(qint64 ms)
{
    // -1 ms becomes second -1 plus 999 ms, that is 999,000,000 ns.
    return Horodatage(divPlancher(ms, 1000), (ms - divPlancher(ms, 1000) * 1000) * 1'000'000);
}

Horodatage Horodatage::depuisMicrosecondes(qint64 us)
{
    return Horodatage(divPlancher(us, 1'000'000), (us - divPlancher(us, 1'000'000) * 1'000'000) * 1000);
}

Horodatage Horodatage::depuisQDateTime(const QDateTime& dt)
{
    return depuisMillisecondes(dt.toMSecsSinceEpoch());
}

Horodatage Horodatage::depuisRfc3339(QStringView texte)
{
    // YYYY-MM-DDTHH:MM:SS[.f{1,9}](Z|±HH:MM)
    const int annee = lireChiffres(texte, 0, 4);
    attendre(texte, 4, {u'-'});
    const int mois = lireChiffres(texte, 5, 2);
    attendre(texte, 7, {u'-'});
    const int jour = lireChiffres(texte, 8, 2);
    attendre(texte, 10, {u'T', u't', u' '});
    const int heure = lireChiffres(texte, 11, 2);
    attendre(texte, 13, {u':'});
    const int minute = lireChiffres(texte, 14, 2);
    attendre(texte, 16, {u':'});
    const int seconde = lireChiffres(texte, 17, 2);
    qsizetype pos = 19;
    qint64 nanos = 0;
    if (pos < texte.size() && texte[pos] == u'.') {
        ++pos;
        int chiffres = 0;
        while (pos < texte.size() && texte[pos] >= u'0' && texte[pos] <= u'9') {
            if (chiffres == 9)
                refuser(texte);
            nanos = nanos * 10 + (texte[pos].unicode() - u'0');
            ++chiffres;
            ++pos;
        }
        if (chiffres == 0)
            refuser(texte);
        // Scales the digits to nanoseconds: ".5" gives 5 and then eight zeros, 500,000,000.
        for (int i = chiffres; i < 9; ++i)
            nanos *= 10;
    }
    if (pos >= texte.size())
        refuser(texte);
    qint64 decalage = 0;
    if (texte[pos] == u'Z' || texte[pos] == u'z') {
        ++pos;
    } else if (texte[pos] == u'+' || texte[pos] == u'-') {
        const int signe = texte[pos] == u'+' ? 1 : -1;
        const int h = lireChiffres(texte, pos + 1, 2);
        attendre(texte, pos + 3, {u':'});
        const int m = lireChiffres(texte, pos + 4, 2);
        if (h > 23 || m > 59)
            refuser(texte);
        // The offset is how far local time runs ahead of UTC, so it is subtracted below:
        // 08:00+02:00 is 06:00Z.
        decalage = signe * (h * 3600 + m * 60);
        pos += 6;
    } else {
        refuser(texte);
    }
    if (pos != texte.size())
        refuser(texte);
    // QDate refuses days such as 30 February and the year 0000; a leap second written as 60 is
    // refused too.
    const QDate date(annee, mois, jour);
    if (!date.isValid() || heure > 23 || minute > 59 || seconde > 59)
        refuser(texte);
    const qint64 secondes = date.toJulianDay() * 86400 - QDate(1970, 1, 1).toJulianDay() * 86400 +
                            heure * 3600 + minute * 60 + seconde - decalage;
    return Horodatage(secondes, nanos);
}

qint64 Horodatage::millisecondes() const
{
    // Since m_nanos is never negative, this rounds down before 1970 as well: -1 s and 999,999,999
    // ns give -1 ms.
    return m_secondes * 1000 + m_nanos / 1'000'000;
}

qint64 Horodatage::microsecondes() const
{
    return m_secondes * 1'000'000 + m_nanos / 1000;
}

Horodatage Horodatage::tronqueMicrosecondes() const
{
    return Horodatage(m_secondes, (m_nanos / 1000) * 1000);
}

QDateTime Horodatage::versQDateTimeUtc() const
{
    return QDateTime::fromMSecsSinceEpoch(millisecondes(), Qt::UTC);
}

QDateTime Horodatage::versQDateTimeLocale() const
{
    return QDateTime::fromMSecsSinceEpoch(millisecondes(), Qt::LocalTime);
}

QString Horodatage::versRfc3339() const
{
    const qint64 jours = divPlancher(m_secondes, 86400);
    const qint64 resteJour = m_secondes - jours * 86400;
    // The civil date of a day number (proleptic Gregorian, days since 1970-01-01).
    const qint64 z = jours + 719468;
    // Years are counted from 1 March here, which puts the leap day last, in eras of 400 years or
    // 146,097 days. Day 0 gives z = 719468, ere 4, anneeEre 369 and jourAnnee 306, then moisDecale
    // 10, so 1 January; the last term of annee adds one for January and February and yields 1970.
    const qint64 ere = divPlancher(z, 146097);
    const qint64 jourEre = z - ere * 146097;
    const qint64 anneeEre = (jourEre - jourEre / 1460 + jourEre / 36524 - jourEre / 146096) / 365;
    const qint64 jourAnnee = jourEre - (365 * anneeEre + anneeEre / 4 - anneeEre / 100);
    const qint64 moisDecale = (5 * jourAnnee + 2) / 153;
    const int jour = int(jourAnnee - (153 * moisDecale + 2) / 5 + 1);
    const int mois = int(moisDecale < 10 ? moisDecale + 3 : moisDecale - 9);
    const qint64 annee = anneeEre + ere * 400 + (mois <= 2 ? 1 : 0);
    if (annee < 1 || annee > 9999)
        return versRfc3339HorsSiecles();
    // The longest text, with nine fraction digits, takes 30 characters.
    char texte[32];
    char* p = texte;
    // Fills largeur places from the right, with leading zeros, then moves p past them.
    const auto chiffres = [&p](qint64 n, int largeur) {
        for (int i = largeur - 1; i >= 0; --i) {
            p[i] = char('0' + n % 10);
            n /= 10;
        }
        p += largeur;
    };
    chiffres(annee, 4);
    *p++ = '-';
    chiffres(mois, 2);
    *p++ = '-';
    chiffres(jour, 2);
    *p++ = 'T';
    chiffres(resteJour / 3600, 2);
    *p++ = ':';
    chiffres((resteJour / 60) % 60, 2);
    *p++ = ':';
    chiffres(resteJour % 60, 2);
    if (m_nanos != 0) {
        *p++ = '.';
        if (m_nanos % 1'000'000 == 0)
            chiffres(m_nanos / 1'000'000, 3);
        else if (m_nanos % 1000 == 0)
            chiffres(m_nanos / 1000, 6);
        else
            chiffres(m_nanos, 9);
    }
    *p++ = 'Z';
    return QString::fromLatin1(texte, p - texte);
}

// Years before 1 or after 9999, as QDate writes them.
QString Horodatage::versRfc3339HorsSiecles() const
{
    const qint64 jours = divPlancher(m_secondes, 86400);
    const qint64 resteJour = m_secondes - jours * 86400;
    const QDate date = QDate::fromJulianDay(QDate(1970, 1, 1).toJulianDay() + jours);
    QString texte = QStringLiteral("%1-%2-%3T%4:%5:%6")
                        .arg(date.year(), 4, 10, QLatin1Char('0'))
                        .arg(date.month(), 2, 10, QLatin1Char('0'))
                        .arg(date.day(), 2, 10, QLatin1Char('0'))
                        .arg(resteJour / 3600, 2, 10, QLatin1Char('0'))
                        .arg((resteJour / 60) % 60, 2, 10, QLatin1Char('0'))
                        .arg(resteJour % 60, 2, 10, QLatin1Char('0'));
    if (m_nanos != 0) {
        int chiffres = 9;
        qint64 fraction = m_nanos;
        if (m_nanos % 1'000'000 == 0) {
            chiffres = 3;
            fraction = m_nanos / 1'000'000;
        } else if (m_nanos % 1000 == 0) {
            chiffres = 6;
            fraction = m_nanos / 1000;
        }
        texte += QLatin1Char('.') + QStringLiteral("%1").arg(fraction, chiffres, 10, QLatin1Char('0'));
    }
    texte += QLatin1Char('Z');
    return texte;
}
