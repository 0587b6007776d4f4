#include "app/core/utils/text_normalization.h"

#include "platform/reference/repli_accents.h"

QString textNormalization::normaliserPourRecherche(const QString& texte)
{
    return replierAccents(texte, true);
}
