#pragma once

#include <optional>

#include <QString>

#include "backend/store/magasin_documents.h"

// The shop whose document a client's write leaves in place, when that document lies right below the
// shop in this collection ("boutiques/{b}/{collection}/{id}"); none for any other change, a deletion
// or the backend's own writes.
std::optional<QString> boutiqueControlee(const MagasinDocuments::ChangementValidation& changement,
                                         QLatin1StringView collection);
