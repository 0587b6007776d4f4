#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>

class Valeur;

// Plain JSON for payloads kept on the device. Key order is kept; integers are written without a
// fraction and doubles with one, so that they read back as they were. Values that plain JSON has
// no form for are written as a one-key object:
//   {"$horodatage":"2024-03-01T08:00:00.5Z"}  {"$octets":"base64"}  {"$reference":"path"}
//   {"$geo":[lat,lng]}  {"$reel":"NaN"|"Infinity"|"-Infinity"}
// and the write sentinels {"$heureServeur":true} {"$increment":n} {"$union":[…]} {"$retrait":[…]}
// {"$suppression":true}.
nlohmann::ordered_json versJsonSimple(const Valeur& v);
Valeur depuisJsonSimple(const nlohmann::ordered_json& j);

// The text of versJsonSimple: compact, or with the given number of spaces per level (keys followed
// by ": "); reals in texteNombre's form, other characters than the JSON escapes as they are.
QByteArray versJsonTexte(const Valeur& v, int indentation = -1);
// Throws ErreurValeur on malformed JSON.
Valeur depuisJsonTexte(const QByteArray& texte);
