/*
 * Writes an index as one line, such as "villes (groupe) : pays ASC, population DESC"; changing the
 * scope, a direction or the field order changes the identity.
 */
#include "backend/store/index_composite.h"

#include "platform/values/chemin_champ.h"

QString IndexComposite::definition() const
{
    QStringList champsTexte;
    for (const Champ& c : champs)
        champsTexte.push_back(joindreCheminChamp(c.segments) +
                              (c.descendant ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    return collection + (groupe ? QStringLiteral(" (groupe) : ") : QStringLiteral(" : ")) +
           champsTexte.join(QStringLiteral(", "));
}
