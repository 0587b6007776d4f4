/*
 * Compares a location with a route pattern, segment by segment, after cutting the query and
 * fragment. Empty segments are dropped, so a doubled or trailing "/" makes no difference.
 */
#include "platform/router/route.h"

#include <QUrl>

namespace
{

QStringList segments(const QString& chemin)
{
    return chemin.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

QString cheminDe(const QString& emplacement)
{
    qsizetype fin = emplacement.size();
    // Keeps the earlier of the two marks, whichever comes first in the text.
    for (QChar c : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype i = emplacement.indexOf(c);
        if (i >= 0 && i < fin) {
            fin = i;
        }
    }
    return emplacement.left(fin);
}

bool correspond(const QString& motif, const QString& chemin, QHash<QString, QString>* parametres)
{
    const QStringList m = segments(motif);
    const QStringList c = segments(cheminDe(chemin));
    if (m.size() != c.size()) {
        return false;
    }
    QHash<QString, QString> trouves;
    for (qsizetype i = 0; i < m.size(); ++i) {
        if (m[i].startsWith(QLatin1Char(':'))) {
            // Decoded only after the split, so an encoded "/" stays inside its segment.
            trouves.insert(m[i].mid(1), QUrl::fromPercentEncoding(c[i].toUtf8()));
        } else if (m[i] != c[i]) {
            return false;
        }
    }
    // The caller's hash is written only on a full match.
    if (parametres) {
        *parametres = std::move(trouves);
    }
    return true;
}
