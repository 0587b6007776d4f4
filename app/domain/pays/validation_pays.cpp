/*
 * Checks a country typed in the administration form and gives the message to display. Each field
 * has its own test, and validerPays runs them in a fixed order, stopping at the first failure. The
 * tests take the values as they come, so trimming and upper-casing the code must happen
 * beforehand.
 */
#include "app/domain/pays/validation_pays.h"

#include <QRegularExpression>

namespace
{

bool correspondEntier(const QString& texte, const QString& motif)
{
    // Anchoring makes the pattern cover the whole text; without it "[A-Z]{2}" would accept "CMR"
    // because it contains "CM".
    const QRegularExpression expression(QRegularExpression::anchoredPattern(motif));
    return expression.match(texte).hasMatch();
}

} // namespace

bool codePaysValide(const QString& code)
{
    return correspondEntier(code, QStringLiteral("[A-Z]{2}"));
}

bool nomPaysValide(const QString& nom)
{
    return !nom.trimmed().isEmpty();
}

bool indicatifPaysValide(const QString& indicatif)
{
    return correspondEntier(indicatif, QStringLiteral("\\+[0-9]{1,4}"));
}

bool languePaysValide(const QString& langue)
{
    return correspondEntier(langue, QStringLiteral("[a-z]{2,3}"));
}

bool deviseParDefautValide(const std::optional<QString>& devise, const QSet<QString>& codesDevises)
{
    if (!devise || devise->isEmpty())
        return true;
    return codesDevises.contains(*devise);
}

std::optional<QString> validerPays(const SaisiePays& saisie,
                                   bool enCreation,
                                   const QSet<QString>& codesExistants,
                                   const QSet<QString>& codesDevises)
{
    // The form of the code is checked before its existence, so a malformed code gets the message
    // about its form. An update skips both, since its code is expected among the existing ones.
    if (enCreation && !codePaysValide(saisie.code))
        return QStringLiteral("Le code doit contenir exactement 2 lettres majuscules (ex. CM).");
    if (enCreation && codesExistants.contains(saisie.code))
        return QStringLiteral("Ce code existe déjà dans le référentiel.");
    if (!nomPaysValide(saisie.nom))
        return QStringLiteral("Le nom est requis.");
    if (!indicatifPaysValide(saisie.indicatif))
        return QStringLiteral("L'indicatif doit être de la forme +237 (le signe + puis 1 à 4 chiffres).");
    if (!languePaysValide(saisie.langue))
        return QStringLiteral("La langue doit être un code court en minuscules (ex. fr).");
    // An unset currency passes here, so this message concerns only a chosen code missing from the
    // catalogue.
    if (!deviseParDefautValide(saisie.devise, codesDevises))
        return QStringLiteral("Cette devise n'existe pas dans le catalogue des devises.");
    return std::nullopt;
}
