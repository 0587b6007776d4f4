#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

class Carte;
class Valeur;

// Typed Value JSON of the document REST protocol ({"integerValue":"12"}, {"mapValue":{"fields":…}}, …).
// Sentinels are not values there: converting one throws ErreurValeur.
nlohmann::ordered_json versJsonRest(const Valeur& v);
// Accepts the alternative forms the protocol allows (integer as number, "NULL_VALUE", URL-safe base64,
// empty array and map objects); throws ErreurValeur on anything else.
Valeur depuisJsonRest(const nlohmann::ordered_json& j);

// A document's "fields" object.
nlohmann::ordered_json champsVersJsonRest(const Carte& c);
Carte champsDepuisJsonRest(const nlohmann::ordered_json& j);

// The protocol's strings for the non-finite reals: "NaN", "Infinity" or "-Infinity" for one (nullptr
// for a finite real), and the real one of them names (nothing for another string).
const char* texteReelNonFini(double d);
std::optional<double> reelNonFini(std::string_view texte);
