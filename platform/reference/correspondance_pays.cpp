/*
 * Turns a free-text country name into a two-letter code through a lookup on normalised names. The
 * table's own names go through the same normalisation as the input, so both sides agree on case,
 * accents and dashes. The ambiguous names are tested first, then the index; a name in neither is
 * unknown. The lookup structures are built once, on first use.
 */
#include "platform/reference/correspondance_pays.h"

#include <QHash>
#include <QList>
#include <QSet>

#include "platform/reference/repli_accents.h"

namespace
{

// An entry of the built-in table of country names: the starting countries' names and codes.
struct EntreeCorrespondancePays {
    QString nom;
    QString code;
};

const QList<EntreeCorrespondancePays>& tableNoms()
{
    static const QList<EntreeCorrespondancePays> table{
        {QStringLiteral("Cameroun"), QStringLiteral("CM")},
        {QStringLiteral("Sénégal"), QStringLiteral("SN")},
        {QStringLiteral("Côte d'Ivoire"), QStringLiteral("CI")},
        {QStringLiteral("Mali"), QStringLiteral("ML")},
        {QStringLiteral("Burkina Faso"), QStringLiteral("BF")},
        {QStringLiteral("Niger"), QStringLiteral("NE")},
        {QStringLiteral("Togo"), QStringLiteral("TG")},
        {QStringLiteral("Bénin"), QStringLiteral("BJ")},
        {QStringLiteral("Gabon"), QStringLiteral("GA")},
        {QStringLiteral("Congo-Brazzaville"), QStringLiteral("CG")},
        {QStringLiteral("RD Congo"), QStringLiteral("CD")},
        {QStringLiteral("Tchad"), QStringLiteral("TD")},
        {QStringLiteral("Guinée"), QStringLiteral("GN")},
        {QStringLiteral("France"), QStringLiteral("FR")},
        {QStringLiteral("Guinée-Bissau"), QStringLiteral("GW")},
        {QStringLiteral("Guinée équatoriale"), QStringLiteral("GQ")},
        {QStringLiteral("République centrafricaine"), QStringLiteral("CF")},
    };
    return table;
}

// Keys look like "cote d'ivoire" or "guinee bissau". Two names with the same normalised form would
// share one key, and the later entry would replace the earlier one.
const QHash<QString, QString>& codeParNomNormalise()
{
    static const QHash<QString, QString> index = [] {
        QHash<QString, QString> h;
        for (const EntreeCorrespondancePays& e : tableNoms())
            h.insert(normaliserNomPays(e.nom), e.code);
        return h;
    }();
    return index;
}

// "Congo" alone could be CG or CD; "congo brazzaville" and "rd congo" are different keys and still
// resolve. Entries must be normalised, as they are compared with normalised input.
const QSet<QString>& ambigusNormalises()
{
    static const QSet<QString> ambigus{normaliserNomPays(QStringLiteral("Congo"))};
    return ambigus;
}

// What normalisation writes, beyond the accent folding, for one lower-case code unit; a null text
// keeps it.
QString remplacement(char16_t c)
{
    switch (c) {
    case u'\u2019':
    case u'\u2018':
    case u'\u02BC':
    case u'`':
    case u'\u00B4':
        return QStringLiteral("'");
    case u'-':
    case u'\u2010':
    case u'\u2011':
    case u'\u2013':
    case u'\u2014':
    case u'_':
        return QStringLiteral(" ");
    // Ligatures become two letters, which the one-for-one accent folding cannot produce.
    case u'œ':
        return QStringLiteral("oe");
    case u'æ':
        return QStringLiteral("ae");
    default:
        return {};
    }
}

} // namespace

QString normaliserNomPays(const QString& nom)
{
    // Folding also lower-cases, so the replacements need only lower-case forms.
    const QString replie = replierAccents(nom, true);
    QString resultat;
    resultat.reserve(replie.size());
    for (const QChar c : replie) {
        const QString r = remplacement(c.unicode());
        if (r.isNull())
            resultat += c;
        else
            resultat += r;
    }
    // Comes last because dashes have just become blanks: "Guinée - Bissau" holds three in a row at
    // this point.
    return resultat.simplified();
}

ResultatCorrespondancePays analyserNomPays(const QString& nom)
{
    const QString normalise = normaliserNomPays(nom);
    // Also catches input made only of dashes or blanks.
    if (normalise.isEmpty())
        return {EtatCorrespondancePays::inconnu, std::nullopt};
    // Tested before the index, so an ambiguous name stays ambiguous even if the table gains it.
    if (ambigusNormalises().contains(normalise))
        return {EtatCorrespondancePays::ambigu, std::nullopt};
    const auto trouve = codeParNomNormalise().constFind(normalise);
    if (trouve != codeParNomNormalise().cend())
        return {EtatCorrespondancePays::converti, *trouve};
    return {EtatCorrespondancePays::inconnu, std::nullopt};
}

bool estNomPaysAmbigu(const QString& nom)
{
    return ambigusNormalises().contains(normaliserNomPays(nom));
}
