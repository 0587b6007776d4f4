/*
 * Produces the French texts of amounts, dates, ages and element types, and reduces typed text to a
 * search key or to its digits. Amounts go through a whole number of hundredths, so that grouping,
 * decimals and the sign all rest on one rounding.
 */
#include "app/core/utils/demandes/demande_formats.h"

#include <cmath>

#include "platform/reference/repli_accents.h"

namespace
{

constexpr RepliLettres replisDemande[] = {
    {u"àâäáã", u'a'}, {u"ç", u'c'},    {u"éèêë", u'e'}, {u"îïí", u'i'},
    {u"ôöóõ", u'o'},  {u"ùûüú", u'u'}, {u"ÿ", u'y'},    {u"ñ", u'n'},
};

const QChar espaceInsecable(0x00A0);

// The absolute value in hundredths, rounded halves away from zero on its decimal writing (so that
// 2.675 gives 268 although its binary value lies just below).
qint64 centiemes(double valeur)
{
    // Nine decimals are always written, so the third one, which alone decides the rounding,
    // exists. The carry needs no special case: 1.999 gives 1 × 100 + 99 + 1 = 200.
    const QString texte = QString::number(std::abs(valeur), 'f', 9);
    const qsizetype point = texte.indexOf(QLatin1Char('.'));
    const qint64 entier = texte.left(point).toLongLong();
    const QStringView decimales = QStringView(texte).mid(point + 1);
    const qint64 arrondi = decimales.at(2).digitValue() >= 5 ? 1 : 0;
    return entier * 100 + decimales.left(2).toInt() + arrondi;
}

QString groupes(qint64 entier)
{
    const QString chiffres = QString::number(entier);
    QString resultat;
    for (qsizetype i = 0; i < chiffres.size(); ++i) {
        // Counts from the right: in 1234567 the spaces go before positions 1 and 4, giving "1 234
        // 567".
        if (i > 0 && (chiffres.size() - i) % 3 == 0)
            resultat += espaceInsecable;
        resultat += chiffres.at(i);
    }
    return resultat;
}

} // namespace

QString DemandeFormats::montant(const QString& deviseCode, double valeur)
{
    const QString texte = nombre(valeur);
    return deviseCode.isEmpty() ? texte : texte + espaceInsecable + deviseCode;
}

QString DemandeFormats::nombre(double valeur)
{
    const qint64 c = centiemes(valeur);
    QString texte = groupes(c / 100);
    if (c % 100 != 0) {
        // Padded to two digits, since 205 hundredths leave 5, which must read "05" and not "5". At
        // most one final zero can follow, "00" being excluded above: 250 gives "50", then "5".
        QString decimales = QStringLiteral("%1").arg(c % 100, 2, 10, QLatin1Char('0'));
        if (decimales.endsWith(QLatin1Char('0')))
            decimales.chop(1);
        texte += QLatin1Char(',') + decimales;
    }
    // A value that rounds to zero is written without a sign.
    return valeur < 0 && c != 0 ? QLatin1Char('-') + texte : texte;
}

QString DemandeFormats::dateHeure(const QDateTime& date)
{
    // The quotes keep "à" and the middle "h" as plain text; unquoted, that "h" would be read as an
    // hour field.
    return date.toLocalTime().toString(QStringLiteral("dd/MM/yyyy 'à' HH'h'mm"));
}

QString DemandeFormats::anciennete(const std::optional<QDateTime>& date, const QDateTime& maintenant)
{
    if (!date)
        return {};
    const qint64 secondes = date->secsTo(maintenant);
    // A date later than maintenant gives a negative difference and also lands here. The divisions
    // below drop the remainder, so 7199 seconds read "il y a 1 h".
    if (secondes < 60)
        return QStringLiteral("à l'instant");
    if (secondes < 3600)
        return QStringLiteral("il y a %1 min").arg(secondes / 60);
    if (secondes < 86400)
        return QStringLiteral("il y a %1 h").arg(secondes / 3600);
    return QStringLiteral("il y a %1 j").arg(secondes / 86400);
}

QString DemandeFormats::normaliser(const QString& texte)
{
    return replierLettres(texte, replisDemande);
}

QString DemandeFormats::chiffresSeulement(const QString& texte)
{
    QString resultat;
    // Compared with the bounds '0' and '9' because QChar::isDigit would also accept the digits of
    // other scripts.
    for (const QChar c : texte)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            resultat += c;
    return resultat;
}

QString DemandeFormats::libelleElement(const QString& type)
{
    if (type == QLatin1String("rdv"))
        return QStringLiteral("Rendez-vous");
    if (type == QLatin1String("vente"))
        return QStringLiteral("Vente");
    if (type == QLatin1String("bc_client"))
        return QStringLiteral("Bon de commande client");
    if (type == QLatin1String("devis"))
        return QStringLiteral("Devis");
    return QStringLiteral("Élément");
}
