/*
 * Reads a shop's id and name; in the call, the first "Boutique" is the default name, the second
 * the label for the reader.
 */
#include "app/data/models/boutique/app_boutique_resume.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/valeur.h"

AppBoutiqueResume AppBoutiqueResume::depuisFirestore(const QString& id, const Carte& donnees)
{
    return {id, lireTexte(donnees, QStringLiteral("nom_enc"), QStringLiteral("Boutique"),
                          QStringLiteral("Boutique"))};
}
