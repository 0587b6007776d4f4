#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "app/core/services/rest/firestore_rest_commit_service.h"

class Carte;

// The document writes of the replay, sent in one REST commit under an operation id.
// Paths are relative to the database's documents; every value type of Carte is written as it is.
namespace EcrituresRejeu
{
enum class Condition {
    Aucune,     // whole-document write, created or replaced
    Inexistant, // creation: fails with ALREADY_EXISTS when the document is there
    Existant,   // update of the given fields only: fails when the document is missing
};

nlohmann::ordered_json ecriture(const QString& chemin,
                                const Carte& champs,
                                Condition condition,
                                const QStringList& champsHeureServeur = {});

// The deletion of a document (none there counts as done).
nlohmann::ordered_json suppression(const QString& chemin);

// Commits the writes, a refusal because a created document already exists counting as done: the
// creations of the replay use ids derived from the queue row, so that document is the one a previous
// send made.
QCoro::Task<> validerCreation(nlohmann::ordered_json ecritures, EntetesRest entetes);
} // namespace EcrituresRejeu
