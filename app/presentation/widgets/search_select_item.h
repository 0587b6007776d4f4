#pragma once

#include <QString>

// One choice of a SearchSelectField.
struct SearchSelectItem {
    QString id;
    QString nom;
    // Offered in the search dialog; an item that is not is only named when it is the selection.
    bool propose = true;

    bool operator==(const SearchSelectItem&) const = default;
};
