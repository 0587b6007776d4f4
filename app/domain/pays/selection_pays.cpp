/*
 * Picks a country from the referential list, and the language and currency that a form starts
 * with. It also resolves what a document has stored, a code, a name or both, into a listed country
 * or a free text. The code is tried first, then the name through the known correspondences, then a
 * comparison of normalised names. Nothing stored is lost when no country matches: the text is
 * returned instead.
 */
#include "app/domain/pays/selection_pays.h"

#include "platform/reference/correspondance_pays.h"

namespace
{

std::optional<AppPays> paysDeCode(const QList<AppPays>& pays, const QString& code)
{
    for (const AppPays& p : pays) {
        // The comparison is case-sensitive, so resoudrePaysEnregistre upper-cases codes before
        // calling.
        if (p.code == code)
            return p;
    }
    return std::nullopt;
}

PaysEnregistre texteLibre(const QString& texte)
{
    return PaysEnregistre{std::nullopt, texte};
}

} // namespace

std::optional<AppPays> paysEffectif(const QList<AppPays>& pays, const QString& code)
{
    if (auto p = paysDeCode(pays, code))
        return p;
    return choisirPaysParDefaut(pays);
}

std::optional<AppPays> choisirPaysParDefaut(const QList<AppPays>& pays)
{
    if (pays.isEmpty())
        return std::nullopt;
    if (auto cameroun = paysDeCode(pays, QStringLiteral("CM")))
        return cameroun;
    return pays.first();
}

QString langueInitiale(const std::optional<AppPays>& pays)
{
    if (pays && (pays->langueDefaut == QStringLiteral("fr") || pays->langueDefaut == QStringLiteral("en")))
        return pays->langueDefaut;
    return QStringLiteral("fr");
}

QString deviseInitiale(const std::optional<AppPays>& pays, const QSet<QString>& codesDevises)
{
    if (pays && pays->deviseCodeDefaut && codesDevises.contains(*pays->deviseCodeDefaut))
        return *pays->deviseCodeDefaut;
    return QStringLiteral("XAF");
}

PaysEnregistre resoudrePaysEnregistre(const std::optional<QString>& codeStocke,
                                      const std::optional<QString>& nomStocke,
                                      const QList<AppPays>& pays)
{
    // Absent and blank values become the same empty text, so the tests below handle both.
    const QString code = codeStocke.value_or(QString()).trimmed();
    const QString nom = nomStocke.value_or(QString()).trimmed();

    if (!code.isEmpty()) {
        // A stored "cm" finds "CM".
        if (auto p = paysDeCode(pays, code.toUpper()))
            return PaysEnregistre{p, std::nullopt};
        // With an unknown code the name is only kept as text, not searched in the list; the code
        // itself is the text when there is no name.
        return texteLibre(nom.isEmpty() ? code : nom);
    }
    if (nom.isEmpty())
        return {};
    // This must come before both name searches, which could otherwise settle an ambiguous name on
    // one country.
    if (estNomPaysAmbigu(nom))
        return texteLibre(nom);

    const ResultatCorrespondancePays correspondance = analyserNomPays(nom);
    if (correspondance.etat == EtatCorrespondancePays::converti) {
        // A name converted to a code that is not in the list falls through to the name comparison
        // below.
        if (auto p = paysDeCode(pays, correspondance.code->toUpper()))
            return PaysEnregistre{p, std::nullopt};
    }
    const QString nomNormalise = normaliserNomPays(nom);
    for (const AppPays& p : pays) {
        // Both sides are normalised the same way, and the first match in list order wins.
        if (normaliserNomPays(p.nom) == nomNormalise)
            return PaysEnregistre{p, std::nullopt};
    }
    return texteLibre(nom);
}
