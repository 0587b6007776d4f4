/*
 * Converts between JSON and Valeur by recursion over lists and maps, one function for each
 * direction. The two are not exact inverses: timestamps, bytes and references go out as strings
 * and would come back as plain text, and a 64-bit wrapper comes back out as a bare number.
 */
#include "backend/http/json_appel.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "backend/store/erreur_backend.h"
#include "platform/values/valeur.h"

using Json = nlohmann::ordered_json;

Valeur depuisJsonAppel(const Json& j)
{
    switch (j.type()) {
    case Json::value_t::null:
        return Valeur();
    case Json::value_t::boolean:
        return Valeur(j.get<bool>());
    case Json::value_t::number_integer:
        return Valeur(j.get<qint64>());
    // The parser stores non-negative integers as unsigned, so ordinary ones such as 5 come through
    // here. Above the signed maximum the value becomes a real: 9223372036854775808 turns into
    // about 9.22e18, where a cast would make it negative.
    case Json::value_t::number_unsigned: {
        const auto n = j.get<quint64>();
        if (n > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return Valeur(static_cast<double>(n));
        return Valeur(static_cast<qint64>(n));
    }
    case Json::value_t::number_float:
        return Valeur(j.get<double>());
    case Json::value_t::string:
        return Valeur(QString::fromStdString(j.get<std::string>()));
    case Json::value_t::array: {
        Liste l;
        for (const Json& e : j)
            l.push_back(depuisJsonAppel(e));
        return Valeur(std::move(l));
    }
    case Json::value_t::object: {
        // The key "@type" is reserved: an object having it is read as a wrapper and never as a
        // map, and its keys other than "value" are ignored.
        if (const auto type = j.find("@type"); type != j.end()) {
            const auto valeur = j.find("value");
            if (*type != "type.googleapis.com/google.protobuf.Int64Value" &&
                *type != "type.googleapis.com/google.protobuf.UInt64Value")
                refuserArgument(QStringLiteral("Type inconnu dans les données : %1")
                                    .arg(QString::fromStdString(type->dump())));
            bool ok = false;
            // ok stays false when "value" is missing, is not a string, or does not fit a signed
            // 64-bit integer. That limit holds for UInt64Value too: "9223372036854775808" is
            // refused, not rounded.
            const qint64 n = valeur != j.end() && valeur->is_string()
                                 ? QString::fromStdString(valeur->get<std::string>()).toLongLong(&ok)
                                 : 0;
            if (!ok)
                refuserArgument(QStringLiteral("Entier 64 bits invalide dans les données."));
            return Valeur(n);
        }
        Carte c;
        for (const auto& [cle, e] : j.items())
            c.inserer(QString::fromStdString(cle), depuisJsonAppel(e));
        return Valeur(std::move(c));
    }
    // Reached by the library's own kinds, binary and discarded, which have no Valeur here.
    default:
        refuserArgument(QStringLiteral("Valeur JSON non prise en charge."));
    }
}

Json versJsonAppel(const Valeur& v)
{
    switch (v.type()) {
    case Valeur::Type::Nul:
        return nullptr;
    case Valeur::Type::Booleen:
        return v.versBooleen();
    case Valeur::Type::Entier:
        return v.versEntier();
    case Valeur::Type::Reel: {
        const double d = v.versReel();
        return std::isfinite(d) ? Json(d) : Json(nullptr);
    }
    case Valeur::Type::Horodatage:
        return v.versHorodatage().versRfc3339().toStdString();
    case Valeur::Type::Texte:
        return v.versTexte().toStdString();
    case Valeur::Type::Octets:
        return v.versOctets().toBase64().toStdString();
    case Valeur::Type::Reference:
        return v.versReference().chemin.toStdString();
    case Valeur::Type::PointGeo:
        // Each inner pair starts with a string, which makes the library build an object rather
        // than an array of arrays.
        return Json{{"latitude", v.versPointGeo().latitude}, {"longitude", v.versPointGeo().longitude}};
    case Valeur::Type::Liste: {
        // Created as an array, so that an empty list gives [] and not null; the map below gives {}
        // in the same way.
        Json a = Json::array();
        for (const Valeur& e : v.liste())
            a.push_back(versJsonAppel(e));
        return a;
    }
    case Valeur::Type::Carte: {
        Json o = Json::object();
        for (const auto& [cle, e] : v.carte())
            o[cle.toStdString()] = versJsonAppel(e);
        return o;
    }
    case Valeur::Type::Sentinelle:
        return nullptr;
    }
    return nullptr;
}
