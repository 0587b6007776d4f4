#pragma once

#include <nlohmann/json_fwd.hpp>

class Valeur;

// Plain JSON of the callable protocol ⇄ Valeur. Integers stay integers; the wrapper
// {"@type":"type.googleapis.com/google.protobuf.Int64Value","value":"123"} (or UInt64Value) reads as
// the integer, any other "@type" is refused (ErreurBackend INVALID_ARGUMENT).
Valeur depuisJsonAppel(const nlohmann::ordered_json& j);
// Timestamps as RFC 3339 text, bytes as base64, references as their path, geo points as
// {"latitude","longitude"}; NaN and infinities as null.
nlohmann::ordered_json versJsonAppel(const Valeur& v);
