/*
 * Builds a sector from its id and fields; actif is read as an optional first, so a stored false is
 * kept and only an absent value becomes true.
 */
#include "app/data/models/reference/app_secteur_activite.h"

#include "app/domain/entities/lecture_champs.h"

AppSecteurActivite AppSecteurActivite::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Secteur d'activité");
    AppSecteurActivite s;
    s.id = id;
    s.nom = lireTexte(donnees, QStringLiteral("nom"), id, quoi);
    s.actif = lireBooleenOptionnel(donnees, QStringLiteral("actif"), quoi).value_or(true);
    return s;
}
