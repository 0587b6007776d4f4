/*
 * Decides whether a stock count may be written, by working out which kind of step the change is
 * and asking autorise for that case. The tests run in a fixed order: creation, report address,
 * then the steps reserved for a count still "en_cours", which are counting, removing lines and
 * validating. A change that fits none of them is refused, as is a deletion.
 */
#include "backend/rules/regles_inventaires.h"

#include <algorithm>

#include <QSet>

#include "backend/rules/champs_modifies.h"

namespace ReglesInventaires
{

namespace
{

const QString champLignes = QStringLiteral("lignes");
const QString champStatut = QStringLiteral("statut");

// The set is taken by value, so the audit fields are added to a copy and the caller's set stays
// untouched.
QSet<QString> avecAudit(QSet<QString> champs)
{
    champs.unite(
        {QStringLiteral("appareil_id"), QStringLiteral("auteur_id"), QStringLiteral("modif_timestamp")});
    return champs;
}

// The lines after are the lines before less some, in their order.
bool lignesRetirees(const Liste& avant, const Liste& apres)
{
    if (apres.size() >= avant.size())
        return false;
    auto it = avant.begin();
    // The search resumes after the last match, which enforces the order and stops one line from
    // serving twice. From A, B, C, the list A, C passes; C, A fails because nothing is left after
    // C, and A, A fails too.
    for (const Valeur& ligne : apres) {
        it = std::find(it, avant.end(), ligne);
        if (it == avant.end())
            return false;
        ++it;
    }
    return true;
}

} // namespace

bool ecritureInventaire(const std::optional<Carte>& avant,
                        const std::optional<Carte>& apres,
                        const std::function<bool(const QString& cas)>& autorise)
{
    if (!apres)
        return false;
    if (!avant)
        return autorise({});
    // Tested before the status, so the report address can still be set once the count is
    // validated.
    if (changementsParmi(*avant, *apres, {QStringLiteral("pdf_url")}))
        return autorise(QStringLiteral("rapport"));
    if (avant->valeur(champStatut) != Valeur(QStringLiteral("en_cours")))
        return false;
    if (changementsParmi(*avant, *apres, avecAudit({champLignes}))) {
        const Valeur& a = avant->valeur(champLignes);
        const Valeur& b = apres->valeur(champLignes);
        if (!a.estListe() || !b.estListe())
            return false;
        // The same number of lines means counting, whatever changed inside them. A longer list
        // falls through to lignesRetirees, which refuses it.
        if (a.liste().size() == b.liste().size())
            return autorise(QStringLiteral("comptage"));
        return lignesRetirees(a.liste(), b.liste()) && autorise(QStringLiteral("ligne_retiree"));
    }
    // The lines are outside this set, so validation cannot alter them in the same write.
    return apres->valeur(champStatut) == Valeur(QStringLiteral("valide")) &&
           changementsParmi(*avant, *apres,
                            avecAudit({champStatut, QStringLiteral("date_validation"),
                                       QStringLiteral("total_ecart_valorise_enc")})) &&
           autorise(QStringLiteral("validation"));
}

} // namespace ReglesInventaires
