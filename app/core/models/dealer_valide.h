#pragma once

#include <optional>
#include <utility>

#include <QDateTime>
#include <QList>
#include <QString>

class Carte;

// A validated dealer as the validated-dealers list shows it, from its reseau/{id} document. A text is
// taken only when stored as a string, trimmed, and an empty one counts as none.
struct DealerValide {
    QString id;
    QString nom; // "Sans nom" when none
    std::optional<QString> zone;
    std::optional<QString> pays;
    std::optional<QString> telephone;
    std::optional<QDateTime> dateCreation; // local time

    static DealerValide depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const DealerValide&, const DealerValide&) = default;
};

// What the query returned: the dealers kept, and how many documents it returned before selection.
struct DealersValidesLus {
    QList<DealerValide> dealers;
    qsizetype documentsLus = 0;
};

// Keeps the documents of type "dealer" whose statut is "actif", newest first, undated ones last.
DealersValidesLus lireDealersValides(const QList<std::pair<QString, Carte>>& documents);
// The dealers whose name holds the trimmed, lower-case search, or whose phone's digits hold the search's
// digits (when it has any); every dealer for an empty search.
QList<DealerValide> filtrerDealersValides(const QList<DealerValide>& dealers, const QString& recherche);
