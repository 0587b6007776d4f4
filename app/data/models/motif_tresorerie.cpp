/*
 * Maps a stored motif key to display text by exact, case-sensitive comparison.
 */
#include "app/data/models/motif_tresorerie.h"

QString libelleMotifTresorerie(const QString& motif)
{
    if (motif == QLatin1String("tva_reversee"))
        return QStringLiteral("TVA reversée à l'État");
    return motif;
}
