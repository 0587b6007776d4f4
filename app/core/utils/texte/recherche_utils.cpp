#include "app/core/utils/texte/recherche_utils.h"

#include "platform/reference/repli_accents.h"

QString rechercheUtils::normaliserPourRecherche(const QString& texte)
{
    return replierAccents(texte, false);
}
