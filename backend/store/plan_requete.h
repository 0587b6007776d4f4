#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "backend/store/depot_documents.h"
#include "backend/store/requete_structuree.h"

// A structured query as SQL over the query index (see DepotDocuments): the first ordered field's
// index rows drive the query in the query's order (or, ordered by name alone, those of an equality
// filter's field), the other ordered and filtered fields are joined by document, and SQLite walks an
// index and stops at the limit. Conditions SQL cannot test (array-contains, OR, ...) are left to the
// engine, which then tests the whole filter on the rows SQL gives, still in the query's order.
// When a declared composite index has the query's equality fields first and its order after, its
// rows drive the query instead (see DepotDocuments), its equalities and order in one SQLite index.
// Internal to the store.
struct PlanRequete {
    using Parametres = QList<DepotDocuments::ParametreSql>;

    QString jointures; // "FROM index_champs AS o … CROSS JOIN …"
    Parametres parametresJointures;
    QString conditions; // "WHERE …"
    Parametres parametresConditions;
    QString ordre;      // "ORDER BY …"
    bool exact = false; // SQL alone decides the filter and the cursors

    // chemin, champs, creation_us, modification_us of the documents in the query's order, at most
    // limite of them (none: all).
    QString selection(std::optional<qint64> limite, Parametres& parametres) const;
    // The number of matching documents, at most limite.
    QString comptage(std::optional<qint64> limite, Parametres& parametres) const;
};

// requete's __name__ values are full names (normalised by the engine); tris is its full order.
// None when the query needs more joins than the plan allows: the engine then reads the collection.
std::optional<PlanRequete> planifier(const RequeteStructuree& requete,
                                     const QList<Tri>& tris,
                                     const QString& projet,
                                     const QList<DepotDocuments::Composite>& composites = {});
