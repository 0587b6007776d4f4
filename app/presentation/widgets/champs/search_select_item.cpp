/*
 * Compares typed text with item names after passing both through normaliserPourRecherche, so
 * filtering and the presence test follow the same notion of equal text.
 */
#include "app/presentation/widgets/champs/search_select_item.h"

#include <algorithm>

#include "app/core/utils/texte/text_normalization.h"

using textNormalization::normaliserPourRecherche;

QList<SearchSelectItem> filtrerParNom(const QList<SearchSelectItem>& items, const QString& texte)
{
    const QString requete = normaliserPourRecherche(texte.trimmed());
    if (requete.isEmpty())
        return items;
    // The matches keep the order of the given list.
    QList<SearchSelectItem> resultats;
    for (const SearchSelectItem& item : items) {
        if (normaliserPourRecherche(item.nom).contains(requete))
            resultats.append(item);
    }
    return resultats;
}

bool nomPresent(const QList<SearchSelectItem>& items, const QString& texte)
{
    // A blank text gets no special treatment here, unlike in filtrerParNom: it equals only a name
    // that normalises to nothing.
    const QString requete = normaliserPourRecherche(texte.trimmed());
    return std::any_of(items.begin(), items.end(), [&requete](const SearchSelectItem& item) {
        return normaliserPourRecherche(item.nom) == requete;
    });
}
