#include "backend/rules/regles_rdv.h"

#include <QSet>

#include "backend/rules/champs_modifies.h"

namespace ReglesRdv
{

bool ecritureRdv(const std::optional<Carte>& avant, const std::optional<Carte>& apres)
{
    if (!apres)
        return false;
    if (!avant)
        return true;
    static const QSet<QString> modifiables = {QStringLiteral("statut"),         QStringLiteral("annule_par"),
                                              QStringLiteral("employe_id"),     QStringLiteral("vente_id"),
                                              QStringLiteral("appareil_id"),    QStringLiteral("auteur_id"),
                                              QStringLiteral("modif_timestamp")};
    return changementsParmi(*avant, *apres, modifiables);
}

} // namespace ReglesRdv
