#include "app/core/utils/texte/text_normalization.h"

#include "platform/reference/repli_accents.h"

QString textNormalization::normaliserPourRecherche(const QString& texte)
{
    return replierAccents(texte, true);
}
