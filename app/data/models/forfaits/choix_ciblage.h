#pragma once

#include <optional>
#include <vector>

#include <QList>
#include <QString>

class InstantaneDocument;

// One value the targeting editor offers: its id, the name shown and the shortened id under it.
struct ChoixCiblage {
    QString id;
    QString nom;
    std::optional<QString> idCourt;
    friend bool operator==(const ChoixCiblage&, const ChoixCiblage&) = default;
};

// The choices sorted by name compared in lower case, equal names kept in their order.
QList<ChoixCiblage> trierParNom(const QList<ChoixCiblage>& choix);

// The dealers the targeting offers, sorted by name; tronque when the query came back full (200).
struct DealersCiblage {
    QList<ChoixCiblage> choix;
    bool tronque = false;
    friend bool operator==(const DealersCiblage&, const DealersCiblage&) = default;

    // From the reseau documents of the dealer query: the active dealers only, "Sans nom" for a blank name.
    static DealersCiblage depuisDocuments(const std::vector<InstantaneDocument>& documents, int limite);
};
