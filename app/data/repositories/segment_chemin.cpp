/*
 * Checks one piece of a document path before it is used, because a value such as "a/b" would add a
 * level.
 */
#include "app/data/repositories/segment_chemin.h"

#include "platform/values/erreur.h"

void exigerSegmentChemin(const QString& valeur, const QString& champ)
{
    if (valeur.isEmpty() || valeur.contains(QLatin1Char('/')) || valeur == QLatin1String(".") ||
        valeur == QLatin1String(".."))
        throw ErreurValeur(
            QStringLiteral("%1 invalide : « %2 » doit être un seul segment de chemin.").arg(champ, valeur));
}
