#pragma once

#include <QString>

// One choice of a SearchSelectField.
struct SearchSelectItem {
    QString id;
    QString nom;

    bool operator==(const SearchSelectItem&) const = default;
};
