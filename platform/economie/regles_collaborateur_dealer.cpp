/*
 * Pure predicates that give a yes or no without saying which rule failed. Name and email are
 * trimmed for the check alone, so the caller's text keeps its outer spaces.
 */
#include "platform/economie/regles_collaborateur_dealer.h"

#include <algorithm>

namespace ReglesCollaborateurDealer
{

bool nomValide(const QString& nom)
{
    const qsizetype n = nom.trimmed().size();
    return n >= 1 && n <= 100;
}

bool emailValide(const QString& email)
{
    const QString e = email.trimmed();
    if (e.size() > 254 || e.count(QLatin1Char('@')) != 1)
        return false;
    if (std::any_of(e.cbegin(), e.cend(), [](QChar c) { return c.isSpace(); }))
        return false;
    const qsizetype arobase = e.indexOf(QLatin1Char('@'));
    if (arobase < 1)
        return false;
    const QString domaine = e.mid(arobase + 1);
    // The bounds leave out the first and last characters of the domain: "a.fr" passes at i = 1,
    // while ".fr", "fr." and a domain of one character fail.
    for (qsizetype i = 1; i + 1 < domaine.size(); ++i) {
        if (domaine.at(i) == QLatin1Char('.'))
            return true;
    }
    return false;
}

bool motDePasseValide(const QString& motDePasse)
{
    return motDePasse.size() >= 6 && motDePasse.size() <= 128;
}

} // namespace ReglesCollaborateurDealer
