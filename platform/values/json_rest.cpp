/*
 * Converts Valeur trees to and from JSON in which an object with a single key names the type of
 * each value. Writing recurses between versJsonRest and champsVersJsonRest; reading recurses
 * between lireValeur and lireChamps, with a depth passed down so that a tree nested past
 * profondeurMaxValeur is refused before its inner values are read. Malformed input, and a sentinel
 * on the way out, end in refuser, which throws ErreurValeur. The two functions for non-finite
 * reals are each other's inverse and serve both directions.
 */
#include "platform/values/json_rest.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/values/erreur.h"
#include "platform/values/limites_valeurs.h"
#include "platform/values/texte_std.h"
#include "platform/values/valeur.h"

using nlohmann::ordered_json;

namespace
{

[[noreturn]] void refuser(const QString& message)
{
    throw ErreurValeur(message);
}

qint64 lireEntier(const ordered_json& j)
{
    if (j.is_number_integer())
        return j.get<qint64>();
    if (j.is_number_unsigned()) {
        if (j.get<quint64>() > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            refuser(QStringLiteral("Entier hors limites."));
        return static_cast<qint64>(j.get<quint64>());
    }
    // versJsonRest writes integers as text, so this is the form it reads back. toLongLong leaves
    // ok false for "1.5" or a number outside 64 bits, and both are refused below.
    if (j.is_string()) {
        bool ok = false;
        const qint64 n = depuisStd(j.get<std::string>()).toLongLong(&ok);
        if (ok)
            return n;
    }
    refuser(QStringLiteral("integerValue invalide."));
}

double lireReel(const ordered_json& j)
{
    // A number without a fraction is accepted too: 3 becomes 3.0. Among strings only the three
    // non-finite names pass, so "1.5" is refused.
    if (j.is_number())
        return j.get<double>();
    if (j.is_string()) {
        if (const std::optional<double> d = reelNonFini(j.get_ref<const std::string&>()))
            return *d;
    }
    refuser(QStringLiteral("doubleValue invalide."));
}

QByteArray lireOctets(const ordered_json& j)
{
    if (!j.is_string())
        refuser(QStringLiteral("bytesValue invalide."));
    const QByteArray texte = QByteArray::fromStdString(j.get<std::string>());
    // The two base64 alphabets differ only in + and / against - and _, so one of the latter
    // selects the URL-safe one. Text with none of the four reads the same in either. A mix of both
    // alphabets is refused, because decoding stops at the first character foreign to the chosen
    // one.
    const auto options = texte.contains('-') || texte.contains('_') ? QByteArray::Base64UrlEncoding
                                                                    : QByteArray::Base64Encoding;
    auto resultat = QByteArray::fromBase64Encoding(texte, options | QByteArray::AbortOnBase64DecodingErrors);
    if (!resultat)
        refuser(QStringLiteral("bytesValue invalide."));
    return *resultat;
}

Valeur lireValeur(const ordered_json& j, int profondeur);

// profondeur: the nesting of the map or array being read (1 for a field's own map or array).
void verifierProfondeur(int profondeur)
{
    // The limit itself is allowed. The check comes before the children are read, which also bounds
    // the recursion.
    if (profondeur > profondeurMaxValeur)
        refuser(QStringLiteral("Valeur trop imbriquée : au plus %1 niveaux de cartes et de tableaux.")
                    .arg(profondeurMaxValeur));
}

Carte lireChamps(const ordered_json& j, int profondeur)
{
    if (j.is_null())
        return {};
    if (!j.is_object())
        refuser(QStringLiteral("Champs invalides : un objet est attendu."));
    Carte c;
    // The fields keep the depth of the map that holds them; lireValeur adds one only when it
    // enters another map or array.
    for (const auto& [cle, valeur] : j.items())
        c.inserer(depuisStd(cle), lireValeur(valeur, profondeur));
    return c;
}

// profondeur counts the maps and arrays already around j. From depuisJsonRest it starts at 0, so
// an outer array is checked as level 1, and a map inside it as level 2.
Valeur lireValeur(const ordered_json& j, int profondeur)
{
    if (!j.is_object() || j.size() != 1)
        refuser(QStringLiteral("Valeur typée invalide : un objet à une seule clé est attendu."));
    const auto premier = j.begin();
    const std::string& cle = premier.key();
    const ordered_json& contenu = premier.value();
    if (cle == "nullValue") {
        if (contenu.is_null() || (contenu.is_string() && contenu.get<std::string>() == "NULL_VALUE"))
            return Valeur();
        refuser(QStringLiteral("nullValue invalide."));
    }
    if (cle == "booleanValue") {
        if (!contenu.is_boolean())
            refuser(QStringLiteral("booleanValue invalide."));
        return Valeur(contenu.get<bool>());
    }
    if (cle == "integerValue")
        return Valeur(lireEntier(contenu));
    if (cle == "doubleValue")
        return Valeur(lireReel(contenu));
    if (cle == "timestampValue") {
        if (!contenu.is_string())
            refuser(QStringLiteral("timestampValue invalide."));
        // A time given with +02:00 is stored as UTC and is written back with Z.
        return Valeur(Horodatage::depuisRfc3339(depuisStd(contenu.get<std::string>())));
    }
    if (cle == "stringValue") {
        if (!contenu.is_string())
            refuser(QStringLiteral("stringValue invalide."));
        return Valeur(depuisStd(contenu.get<std::string>()));
    }
    if (cle == "bytesValue")
        return Valeur::octets(lireOctets(contenu));
    if (cle == "referenceValue") {
        if (!contenu.is_string())
            refuser(QStringLiteral("referenceValue invalide."));
        return Valeur(ReferenceDocument{depuisStd(contenu.get<std::string>())});
    }
    if (cle == "geoPointValue") {
        if (!contenu.is_object())
            refuser(QStringLiteral("geoPointValue invalide."));
        PointGeo p;
        // A coordinate left out keeps PointGeo's initial value. contains comes first because
        // operator[] on a const object requires the key to exist.
        if (contenu.contains("latitude"))
            p.latitude = lireReel(contenu["latitude"]);
        if (contenu.contains("longitude"))
            p.longitude = lireReel(contenu["longitude"]);
        return Valeur(p);
    }
    if (cle == "arrayValue") {
        if (!contenu.is_object())
            refuser(QStringLiteral("arrayValue invalide."));
        verifierProfondeur(profondeur + 1);
        Liste liste;
        if (contenu.contains("values")) {
            const ordered_json& valeurs = contenu["values"];
            if (!valeurs.is_array())
                refuser(QStringLiteral("arrayValue invalide."));
            liste.reserve(valeurs.size());
            for (const ordered_json& e : valeurs)
                liste.push_back(lireValeur(e, profondeur + 1));
        }
        return Valeur(std::move(liste));
    }
    if (cle == "mapValue") {
        if (!contenu.is_object())
            refuser(QStringLiteral("mapValue invalide."));
        verifierProfondeur(profondeur + 1);
        // Both a missing "fields" and a null one give an empty map, the latter through lireChamps.
        return Valeur(contenu.contains("fields") ? lireChamps(contenu["fields"], profondeur + 1) : Carte());
    }
    refuser(QStringLiteral("Type de valeur inconnu : %1.").arg(depuisStd(cle)));
}

} // namespace

ordered_json versJsonRest(const Valeur& v)
{
    switch (v.type()) {
    case Valeur::Type::Nul:
        return {{"nullValue", nullptr}};
    case Valeur::Type::Booleen:
        return {{"booleanValue", v.versBooleen()}};
    case Valeur::Type::Entier:
        // As text, all 64 bits survive readers that hold JSON numbers as doubles, which are exact
        // only up to 2^53.
        return {{"integerValue", std::to_string(v.versEntier())}};
    case Valeur::Type::Reel: {
        const double d = v.versReel();
        // JSON has no number for NaN or the infinities, and nlohmann would write them as null.
        if (const char* texte = texteReelNonFini(d))
            return {{"doubleValue", texte}};
        return {{"doubleValue", d}};
    }
    case Valeur::Type::Horodatage:
        return {{"timestampValue", versStd(v.versHorodatage().versRfc3339())}};
    case Valeur::Type::Texte:
        return {{"stringValue", versStd(v.versTexte())}};
    case Valeur::Type::Octets:
        return {{"bytesValue", v.versOctets().toBase64().toStdString()}};
    case Valeur::Type::Reference:
        return {{"referenceValue", versStd(v.versReference().chemin)}};
    case Valeur::Type::PointGeo: {
        const PointGeo p = v.versPointGeo();
        return {{"geoPointValue", {{"latitude", p.latitude}, {"longitude", p.longitude}}}};
    }
    case Valeur::Type::Liste: {
        ordered_json tableau = ordered_json::object();
        // An empty list becomes {"arrayValue":{}} without "values", which lireValeur reads back as
        // empty.
        if (!v.liste().empty()) {
            ordered_json valeurs = ordered_json::array();
            for (const Valeur& e : v.liste())
                valeurs.push_back(versJsonRest(e));
            tableau["values"] = std::move(valeurs);
        }
        return {{"arrayValue", std::move(tableau)}};
    }
    case Valeur::Type::Carte: {
        ordered_json carte = ordered_json::object();
        if (!v.carte().estVide())
            carte["fields"] = champsVersJsonRest(v.carte());
        return {{"mapValue", std::move(carte)}};
    }
    // Sentinels leave the switch for the refusal below, so one nested in a list or map makes the
    // whole conversion fail.
    case Valeur::Type::Sentinelle:
        break;
    }
    refuser(QStringLiteral("Une valeur spéciale d'écriture ne peut pas être envoyée comme valeur."));
}

Valeur depuisJsonRest(const ordered_json& j)
{
    return lireValeur(j, 0);
}

ordered_json champsVersJsonRest(const Carte& c)
{
    // Insertion order is kept, so the fields come out in the order the Carte yields them.
    ordered_json champs = ordered_json::object();
    for (const auto& [cle, valeur] : c)
        champs[versStd(cle)] = versJsonRest(valeur);
    return champs;
}

Carte champsDepuisJsonRest(const ordered_json& j)
{
    return lireChamps(j, 0);
}

const char* texteReelNonFini(double d)
{
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    return nullptr;
}

std::optional<double> reelNonFini(std::string_view texte)
{
    if (texte == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (texte == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (texte == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}
