#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A composite index declared for a collection id, as the hosted database's index configuration
// declares them: its fields in order, each ascending or descending. The store keeps one index row
// per document that has every one of these fields; a query whose equality filters cover the first
// fields and whose order is the remaining ones (all in the declared directions, or all reversed)
// reads those rows in its order and stops at its limit.
struct IndexComposite {
    struct Champ {
        QStringList segments;
        bool descendant = false;
    };

    QString collection;
    bool groupe = false; // collection-group scope: every collection of that id at any depth
    QList<Champ> champs;

    // A canonical text of the declaration, its identity in the documents database.
    QString definition() const;
};
