/*
 * Decides whether a client may write a storage location by splitting the change between two
 * rights, one for its status and one for the rest. An update that touches both needs both rights,
 * since each part is tested on its own.
 */
#include "backend/rules/regles_emplacements.h"

#include <QSet>
#include <QString>

#include "backend/rules/champs_modifies.h"

namespace ReglesEmplacements
{

bool ecritureEmplacement(const std::optional<Carte>& avant,
                         const std::optional<Carte>& apres,
                         bool peutModifier,
                         bool peutChangerStatut)
{
    // Creations and deletions depend on peutModifier alone; the status a new location starts with
    // does not call for peutChangerStatut.
    if (!avant || !apres)
        return peutModifier;
    const QString statut = QStringLiteral("statut");
    static const QSet<QString> tampons = {QStringLiteral("appareil_id"), QStringLiteral("auteur_id"),
                                          QStringLiteral("modif_timestamp")};
    QSet<QString> statutEtTampons = tampons;
    statutEtTampons.insert(statut);
    if (!changementsParmi(*avant, *apres, statutEtTampons) && !peutModifier)
        return false;
    const Valeur* statutAvant = avant->trouver(statut);
    const Valeur* statutApres = apres->trouver(statut);
    // If either side lacks the status, the pointers themselves are compared: both null means
    // unchanged, one null means it was added or removed, which counts as a change.
    const bool statutChange =
        !statutAvant || !statutApres ? statutAvant != statutApres : !(*statutAvant == *statutApres);
    return !statutChange || peutChangerStatut;
}

} // namespace ReglesEmplacements
