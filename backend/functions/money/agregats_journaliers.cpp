/*
 * Builds one write that adds amounts to a shop's daily document through increments, without
 * reading it first.
 */
#include "backend/functions/money/agregats_journaliers.h"

Ecriture ajouterAuxAgregats(const QString& boutiqueId,
                            const QDate& jour,
                            const QList<std::pair<QString, Valeur>>& montants)
{
    Ecriture agregat;
    agregat.chemin = QStringLiteral("boutiques/%1/agregats_journaliers/%2")
                         .arg(boutiqueId, jour.toString(QStringLiteral("yyyy-MM-dd")));
    // The mask is set but empty: no field is overwritten, and each amount arrives through its own
    // increment.
    agregat.masque = QList<CheminChamp>{};
    for (const auto& [champ, montant] : montants)
        agregat.transformations.append(
            {CheminChamp{{champ}, champ}, Transformation::Genre::Increment, montant, {}});
    return agregat;
}
