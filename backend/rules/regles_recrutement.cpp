/*
 * Answers access questions for recruitment documents from the caller's identity and the document's
 * states. Operators pass the identity test at once; a candidate can only be let through by
 * lectureTentative, through the uid stored in the attempt. Neither write rule accepts a removal.
 */
#include "backend/rules/regles_recrutement.h"

#include <QSet>

#include "backend/auth/identite.h"
#include "backend/rules/champs_modifies.h"

namespace ReglesRecrutement
{

bool lectureTentative(const Identite& appelant, const std::optional<Carte>& tentative)
{
    if (appelant.estAdministrateur())
        return true;
    // A missing attempt is refused here, whereas an operator is answered before the document is
    // looked at.
    return tentative && tentative->valeur(QStringLiteral("candidat_uid")) == Valeur(appelant.uid);
}

bool ecritureParcours(const Identite& appelant,
                      const std::optional<Carte>& avant,
                      const std::optional<Carte>& apres)
{
    static const QSet<QString> champs{QStringLiteral("composition_examen"),
                                      QStringLiteral("duree_minutes"),
                                      QStringLiteral("seuil_reussite"),
                                      QStringLiteral("delai_nouvelle_tentative_jours"),
                                      QStringLiteral("message_accueil_preselectionne"),
                                      QStringLiteral("video_preselectionne"),
                                      QStringLiteral("video_dealer")};
    if (!appelant.estAdministrateur() || !apres)
        return false;
    // With no stored document the comparison starts from an empty Carte, so a creation is held to
    // the same list of fields as an update.
    return changementsParmi(avant.value_or(Carte()), *apres, champs);
}

bool ecritureCandidature(const Identite& appelant,
                         const std::optional<Carte>& avant,
                         const std::optional<Carte>& apres)
{
    if (!appelant.estAdministrateur() || !avant || !apres)
        return false;
    return changementsParmi(*avant, *apres, {QStringLiteral("statut")}) &&
           apres->valeur(QStringLiteral("statut")) == Valeur(QStringLiteral("traitee"));
}

} // namespace ReglesRecrutement
