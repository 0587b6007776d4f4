#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>

// JSON text from outside is refused past this nesting of objects and arrays before anything reads
// it, so that every recursive reader and printer after the parser stays shallow. A document value
// at the deepest nesting the store allows, inside a request's envelope, stays well below it.
inline constexpr int profondeurMaxJson = 128;

// Parses JSON text; throws ErreurValeur when it is malformed or nested deeper than profondeurMax.
nlohmann::ordered_json analyserJsonBorne(const QByteArray& texte, int profondeurMax = profondeurMaxJson);
