/*
 * Compares two versions of a document field by field, by presence and by value.
 */
#include "backend/rules/champs_modifies.h"

bool changementsParmi(const Carte& avant, const Carte& apres, const QSet<QString>& permis)
{
    const auto differe = [&](const QString& cle) {
        const Valeur* a = avant.trouver(cle);
        const Valeur* b = apres.trouver(cle);
        // A field missing on either side counts as different, so adding or removing one needs
        // permission too.
        return !a || !b || !(*a == *b);
    };
    for (const auto& [cle, v] : avant)
        if (!permis.contains(cle) && differe(cle))
            return false;
    // Finds the fields that exist only in apres, which the first loop cannot see.
    for (const auto& [cle, v] : apres)
        if (!permis.contains(cle) && differe(cle))
            return false;
    return true;
}

bool inchange(const std::optional<Carte>& avant, const std::optional<Carte>& apres, const QString& nom)
{
    const Valeur* a = avant ? avant->trouver(nom) : nullptr;
    const Valeur* b = apres ? apres->trouver(nom) : nullptr;
    return (!a && !b) || (a && b && *a == *b);
}
