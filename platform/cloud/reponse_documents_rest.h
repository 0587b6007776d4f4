#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

// A document as the backend gave it: its path below the documents root and its fields.
struct DocumentDistant {
    QString chemin;
    Carte champs;
    std::optional<Horodatage> modification; // updateTime
};

// A backend answer's JSON; throws ErreurCloud when it is not JSON.
nlohmann::ordered_json jsonDeReponse(const QByteArray& corps);
// The updateTime of a Document resource, none when it has none.
std::optional<Horodatage> dateModification(const nlohmann::ordered_json& document);

// The documents of a :runQuery answer, in their order, each path being its name past prefixe
// characters. The answer is read in one pass straight into values; throws ErreurCloud when it is
// not a valid answer.
std::vector<DocumentDistant> documentsDeRequete(const QByteArray& corps, qsizetype prefixe);
// The Document resource of a GET, its path left empty.
DocumentDistant documentDeLecture(const QByteArray& corps);
