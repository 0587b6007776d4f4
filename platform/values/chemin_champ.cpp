/*
 * Converts field paths between their written form and their list of segments. Splitting is a
 * single left-to-right scan that removes quotes and escapes, and a malformed path ends in one
 * shared function that throws. Joining does the reverse, quoting just the segments that are not
 * simple names. Both quoted and plain segments come out of the split as bare text, so a caller
 * can't tell which form was used.
 */
#include "platform/values/chemin_champ.h"

#include "platform/values/erreur.h"

namespace
{

// ASCII letters and underscore only: an accented letter makes a name non-simple, and so quoted
// when joined.
bool estDebutSimple(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool estSuiteSimple(QChar c)
{
    return estDebutSimple(c) || (c >= u'0' && c <= u'9');
}

// Declared noreturn, so the scan below can go on after a call to it as if the bad case were
// excluded.
[[noreturn]] void refuser(QStringView chemin)
{
    throw ErreurValeur(QStringLiteral("Chemin de champ invalide : « %1 ».").arg(chemin));
}

} // namespace

bool estNomChampSimple(QStringView segment)
{
    // A digit may follow but not lead: a1 and _x are simple, 2a is not, nor is an empty name.
    if (segment.isEmpty() || !estDebutSimple(segment.front()))
        return false;
    for (QChar c : segment) {
        if (!estSuiteSimple(c))
            return false;
    }
    return true;
}

QStringList decouperCheminChamp(QStringView chemin)
{
    QStringList segments;
    qsizetype i = 0;
    // Each turn reads one segment starting at i. With backquotes around lot-42, the path
    // a.`lot-42`.b gives a, lot-42 and b.
    while (true) {
        QString segment;
        if (i < chemin.size() && chemin[i] == u'`') {
            ++i;
            bool ferme = false;
            while (i < chemin.size()) {
                const QChar c = chemin[i];
                // A backslash makes the next character literal, whichever it is, so an escaped
                // backquote does not close the segment. A path that stops right after the
                // backslash is refused.
                if (c == u'\\') {
                    if (i + 1 >= chemin.size())
                        refuser(chemin);
                    segment.append(chemin[i + 1]);
                    i += 2;
                } else if (c == u'`') {
                    ++i;
                    ferme = true;
                    break;
                } else {
                    segment.append(c);
                    ++i;
                }
            }
            // Refuses a missing closing backquote and also an empty pair.
            if (!ferme || segment.isEmpty())
                refuser(chemin);
        } else {
            while (i < chemin.size() && chemin[i] != u'.' && chemin[i] != u'`') {
                segment.append(chemin[i]);
                ++i;
            }
            // Catches the empty path, a leading dot, a doubled dot and a trailing one.
            if (segment.isEmpty())
                refuser(chemin);
        }
        segments.append(segment);
        if (i == chemin.size())
            break;
        // Only a dot may follow a segment, so text stuck to a closing backquote, or a backquote
        // inside a plain name, is refused.
        if (chemin[i] != u'.')
            refuser(chemin);
        // Skipping the dot always leads to another segment, which is why a. fails on the next turn
        // instead of ending the loop.
        ++i;
    }
    return segments;
}

QString joindreCheminChamp(const QStringList& segments)
{
    QStringList parties;
    parties.reserve(segments.size());
    for (const QString& segment : segments) {
        if (estNomChampSimple(segment)) {
            parties.append(segment);
            continue;
        }
        QString echappe = segment;
        // Backslashes are doubled first. In the other order, the backslash added before each
        // backquote would be doubled too, and splitting would no longer give back the segment.
        echappe.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        echappe.replace(QLatin1Char('`'), QLatin1String("\\`"));
        parties.append(QLatin1Char('`') + echappe + QLatin1Char('`'));
    }
    return parties.join(QLatin1Char('.'));
}
