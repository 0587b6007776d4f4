/*
 * Decides whether a platform message may be created or updated; the publication date is tied to
 * the request time at creation and frozen afterwards.
 */
#include "backend/rules/regles_informations.h"

#include "platform/values/horodatage.h"

namespace ReglesInformations
{

bool ecritureInformation(const std::optional<Carte>& avant,
                         const std::optional<Carte>& apres,
                         const std::optional<Horodatage>& heureRequete)
{
    if (!apres)
        return false;
    const QString datePublication = QStringLiteral("date_publication");
    if (avant)
        return avant->valeur(datePublication) == apres->valeur(datePublication);
    // The server time a write receives is the request time to the millisecond.
    const Valeur& date = apres->valeur(datePublication);
    // Without a request time a creation is refused. The type test precedes the timestamp read, and
    // actif must be the boolean true, so a message cannot be created inactive.
    return heureRequete && date.estHorodatage() &&
           date.versHorodatage().millisecondes() == heureRequete->millisecondes() &&
           apres->valeur(QStringLiteral("actif")) == Valeur(true);
}

} // namespace ReglesInformations
