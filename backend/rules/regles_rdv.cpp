/*
 * Filters writes in two stages: the shape of the change is checked here, then autorise decides
 * whether the caller holds the right for it. A removal, or an update outside the modifiable
 * fields, is refused without asking autorise.
 */
#include "backend/rules/regles_rdv.h"

#include <QSet>

#include "backend/rules/champs_modifies.h"

namespace ReglesRdv
{

bool ecritureRdv(const std::optional<Carte>& avant,
                 const std::optional<Carte>& apres,
                 const std::function<bool(const QString& cas)>& autorise)
{
    if (!apres)
        return false;
    if (!avant)
        return autorise({});
    static const QSet<QString> modifiables = {QStringLiteral("statut"),         QStringLiteral("annule_par"),
                                              QStringLiteral("employe_id"),     QStringLiteral("vente_id"),
                                              QStringLiteral("appareil_id"),    QStringLiteral("auteur_id"),
                                              QStringLiteral("modif_timestamp")};
    if (!changementsParmi(*avant, *apres, modifiables))
        return false;
    const QString statut = QStringLiteral("statut");
    const Valeur realise(QStringLiteral("realise"));
    // Only the passage to "realise" is a close; a later write that leaves the statut at "realise"
    // is asked as an ordinary one.
    return apres->valeur(statut) == realise && avant->valeur(statut) != realise
               ? autorise(QStringLiteral("cloture"))
               : autorise({});
}

} // namespace ReglesRdv
