#include "app/core/utils/text_normalization.h"

#include "app/core/utils/repli_accents.h"

QString textNormalization::normaliserPourRecherche(const QString& texte)
{
    return replierAccents(texte, true);
}
