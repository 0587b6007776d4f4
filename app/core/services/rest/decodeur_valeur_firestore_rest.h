#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

class Carte;
class Horodatage;
class Valeur;

// Reads the typed values of REST answers; every refusal is an ErreurValeur with a French message.
namespace DecodeurValeurFirestoreRest
{
// A document's "fields" object; null gives an empty map.
Carte decoderChamps(const nlohmann::ordered_json& champs);
Valeur decoderValeur(const nlohmann::ordered_json& valeur);
// RFC 3339 text with "Z" or an offset, up to 9 fraction digits.
Horodatage decoderHorodatage(const QString& texte);
} // namespace DecodeurValeurFirestoreRest
