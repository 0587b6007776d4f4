#include "app/core/utils/text_normalization.h"

#include "app/domain/valeurs/repli_accents.h"

QString textNormalization::normaliserPourRecherche(const QString& texte)
{
    return replierAccents(texte, true);
}
