/*
 * Reads a collaborator's period of absence from its stored map and tests it against an appointment
 * slot.
 */
#include "app/data/models/agenda/app_indisponibilite.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/valeur.h"

AppIndisponibilite
AppIndisponibilite::depuisFirestore(const QString& id, const Carte& d, const Horloge& horloge)
{
    const QString quoi = QStringLiteral("Indisponibilité");
    AppIndisponibilite i;
    i.id = id;
    i.employeId = lireTexte(d, QStringLiteral("employe_id"), {}, quoi);
    // The clock is asked separately for each bound, so two missing bounds need not be equal.
    i.debut = lireHorodatageOptionnel(d, QStringLiteral("date_debut"), quoi).value_or(horloge.maintenant());
    i.fin = lireHorodatageOptionnel(d, QStringLiteral("date_fin"), quoi).value_or(horloge.maintenant());
    i.motif = lireTexteOptionnel(d, QStringLiteral("motif"), quoi);
    lireHorodatageOptionnel(d, QStringLiteral("modif_timestamp"), quoi);
    return i;
}

bool AppIndisponibilite::chevauche(const Horodatage& debutCreneau, const Horodatage& finCreneau) const
{
    // A period from 9:00 to 10:00 leaves a slot from 10:00 to 11:00 free, because 10:00 < 10:00 is
    // false; a slot starting at 9:59 overlaps.
    return debutCreneau < fin && debut < finCreneau;
}
