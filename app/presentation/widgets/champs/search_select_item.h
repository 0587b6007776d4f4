#pragma once

#include <QList>
#include <QString>

// One choice of a SearchSelectField.
struct SearchSelectItem {
    QString id;
    QString nom;
    // Offered in the search dialog; an item that is not is only named when it is the selection.
    bool propose = true;

    bool operator==(const SearchSelectItem&) const = default;
};

// The items whose normalised name contains the normalised trimmed text; all of them for a blank text.
QList<SearchSelectItem> filtrerParNom(const QList<SearchSelectItem>& items, const QString& texte);
// Whether an item's normalised name equals the normalised trimmed text.
bool nomPresent(const QList<SearchSelectItem>& items, const QString& texte);
