/*
 * Turns Valeur trees into plain JSON and back, marking what JSON cannot express with a one-key
 * object whose key starts with "$". versJsonSimple and depuisJsonSimple do the work on the JSON
 * tree, calling themselves through the list, sentinel and typed-form helpers. The text functions
 * wrap them: ecrireJson prints the tree, and analyserJsonBorne parses it with a nesting limit
 * before depuisJsonSimple walks it. A key added to the writing side needs its counterpart in
 * lireFormeTypee, or the value reads back as an ordinary map.
 */
#include "platform/values/json_texte.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/values/erreur.h"
#include "platform/values/json_borne.h"
#include "platform/values/texte_nombre.h"
#include "platform/values/texte_std.h"
#include "platform/values/valeur.h"

using nlohmann::ordered_json;

namespace
{

ordered_json marque(const char* cle, ordered_json contenu)
{
    ordered_json j = ordered_json::object();
    j[cle] = std::move(contenu);
    return j;
}

ordered_json listeVersJson(const Liste& liste)
{
    ordered_json tableau = ordered_json::array();
    for (const Valeur& e : liste)
        tableau.push_back(versJsonSimple(e));
    return tableau;
}

Liste listeDepuisJson(const ordered_json& j)
{
    // depuisJsonSimple comes here with an array already, but the content of "$union" or "$retrait"
    // can be anything, so the check is for those.
    if (!j.is_array())
        throw ErreurValeur(QStringLiteral("JSON invalide : une liste est attendue."));
    Liste liste;
    liste.reserve(j.size());
    for (const ordered_json& e : j)
        liste.push_back(depuisJsonSimple(e));
    return liste;
}

ordered_json sentinelleVersJson(const Sentinelle& s)
{
    switch (s.genre) {
    case Sentinelle::Genre::HeureServeur:
        // The true is only a filler: lireFormeTypee looks at the key alone for this form and for
        // "$suppression".
        return marque("$heureServeur", true);
    case Sentinelle::Genre::Increment:
        return marque("$increment", versJsonSimple(s.increment));
    case Sentinelle::Genre::UnionTableau:
        return marque("$union", listeVersJson(s.elements));
    case Sentinelle::Genre::RetraitTableau:
        return marque("$retrait", listeVersJson(s.elements));
    case Sentinelle::Genre::Suppression:
        return marque("$suppression", true);
    }
    return nullptr;
}

// A one-key object whose key starts with "$" and names a typed form; nullopt otherwise.
std::optional<Valeur> lireFormeTypee(const ordered_json& j)
{
    // An object with a second key stays an ordinary map, even if one key is "$geo".
    if (j.size() != 1)
        return std::nullopt;
    const auto premier = j.begin();
    const std::string& cle = premier.key();
    const ordered_json& contenu = premier.value();
    if (cle.empty() || cle[0] != '$')
        return std::nullopt;
    // Called only by the forms that carry text, so the others may hold a list, a number or true.
    auto texte = [&contenu]() {
        if (!contenu.is_string())
            throw ErreurValeur(QStringLiteral("JSON invalide : texte attendu."));
        return depuisStd(contenu.get<std::string>());
    };
    if (cle == "$horodatage")
        return Valeur(Horodatage::depuisRfc3339(texte()));
    if (cle == "$octets") {
        // toLatin1 turns characters outside Latin-1 into "?", which is not base64, so they are
        // refused and not skipped.
        auto octets =
            QByteArray::fromBase64Encoding(texte().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!octets)
            throw ErreurValeur(QStringLiteral("JSON invalide : octets mal encodés."));
        return Valeur::octets(*octets);
    }
    if (cle == "$reference")
        return Valeur(ReferenceDocument{texte()});
    if (cle == "$geo") {
        // Exactly two numbers, latitude first, in the order versJsonSimple writes them. Whole
        // numbers pass as well.
        if (!contenu.is_array() || contenu.size() != 2 || !contenu[0].is_number() || !contenu[1].is_number())
            throw ErreurValeur(QStringLiteral("JSON invalide : point géographique mal formé."));
        return Valeur(PointGeo{contenu[0].get<double>(), contenu[1].get<double>()});
    }
    if (cle == "$reel") {
        // Finite reals travel as ordinary numbers, so only the three names versJsonSimple writes
        // are valid here.
        const QString t = texte();
        if (t == QLatin1String("NaN"))
            return Valeur(std::numeric_limits<double>::quiet_NaN());
        if (t == QLatin1String("Infinity"))
            return Valeur(std::numeric_limits<double>::infinity());
        if (t == QLatin1String("-Infinity"))
            return Valeur(-std::numeric_limits<double>::infinity());
        throw ErreurValeur(QStringLiteral("JSON invalide : nombre réel mal formé."));
    }
    if (cle == "$heureServeur")
        return Valeur(Sentinelle::heureServeur());
    // The operand goes through the general reader, so 1 is read as an integer and 1.0 as a real.
    if (cle == "$increment")
        return Valeur(Sentinelle::incrementer(depuisJsonSimple(contenu)));
    if (cle == "$union")
        return Valeur(Sentinelle::unionTableau(listeDepuisJson(contenu)));
    if (cle == "$retrait")
        return Valeur(Sentinelle::retraitTableau(listeDepuisJson(contenu)));
    if (cle == "$suppression")
        return Valeur(Sentinelle::suppression());
    // An unknown "$" key is no error: depuisJsonSimple then reads the object as a map with that
    // one entry.
    return std::nullopt;
}

} // namespace

ordered_json versJsonSimple(const Valeur& v)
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
        // nlohmann prints non-finite numbers as null, which would read back as Nul.
        if (std::isnan(d))
            return marque("$reel", "NaN");
        if (std::isinf(d))
            return marque("$reel", d > 0 ? "Infinity" : "-Infinity");
        return d;
    }
    case Valeur::Type::Horodatage:
        return marque("$horodatage", versStd(v.versHorodatage().versRfc3339()));
    case Valeur::Type::Texte:
        return versStd(v.versTexte());
    case Valeur::Type::Octets:
        return marque("$octets", v.versOctets().toBase64().toStdString());
    case Valeur::Type::Reference:
        return marque("$reference", versStd(v.versReference().chemin));
    case Valeur::Type::PointGeo: {
        const PointGeo p = v.versPointGeo();
        return marque("$geo", ordered_json::array({p.latitude, p.longitude}));
    }
    case Valeur::Type::Liste:
        return listeVersJson(v.liste());
    case Valeur::Type::Carte: {
        ordered_json objet = ordered_json::object();
        for (const auto& [cle, valeur] : v.carte())
            objet[versStd(cle)] = versJsonSimple(valeur);
        return objet;
    }
    case Valeur::Type::Sentinelle:
        return sentinelleVersJson(v.sentinelle());
    }
    return nullptr;
}

Valeur depuisJsonSimple(const ordered_json& j)
{
    switch (j.type()) {
    case ordered_json::value_t::null:
        return Valeur();
    case ordered_json::value_t::boolean:
        return Valeur(j.get<bool>());
    case ordered_json::value_t::number_integer:
        return Valeur(j.get<qint64>());
    case ordered_json::value_t::number_unsigned:
        // The parser gives non-negative integers this type. One past the signed 64-bit range
        // becomes a real and may be rounded: 9223372036854775809 reads as 9223372036854775808.
        if (j.get<quint64>() > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return Valeur(j.get<double>());
        return Valeur(static_cast<qint64>(j.get<quint64>()));
    case ordered_json::value_t::number_float:
        return Valeur(j.get<double>());
    case ordered_json::value_t::string:
        return Valeur(depuisStd(j.get<std::string>()));
    case ordered_json::value_t::array:
        return Valeur(listeDepuisJson(j));
    case ordered_json::value_t::object: {
        // Typed forms are tried first; malformed content under a known key throws and does not
        // fall back to a map.
        if (auto typee = lireFormeTypee(j))
            return *typee;
        Carte c;
        for (const auto& [cle, valeur] : j.items())
            c.inserer(depuisStd(cle), depuisJsonSimple(valeur));
        return Valeur(std::move(c));
    }
    case ordered_json::value_t::binary:
    case ordered_json::value_t::discarded:
        break;
    }
    throw ErreurValeur(QStringLiteral("JSON invalide."));
}

namespace
{

// Writes the JSON as nlohmann's dump would, with the reals in texteNombre's form.
void ecrireJson(const ordered_json& j, int indentation, int niveau, std::string& sortie)
{
    // A negative indentation means compact output: aLaLigne then adds nothing. With 2, the key in
    // {"a":[1]} stands after two spaces, the 1 after four and the closing square bracket after two
    // again.
    const bool indente = indentation >= 0;
    const auto aLaLigne = [&](int n) {
        if (indente) {
            sortie += '\n';
            sortie.append(static_cast<size_t>(indentation * n), ' ');
        }
    };
    if (j.is_object() || j.is_array()) {
        const bool objet = j.is_object();
        if (j.empty()) {
            sortie += objet ? "{}" : "[]";
            return;
        }
        sortie += objet ? '{' : '[';
        bool premier = true;
        for (auto it = j.cbegin(); it != j.cend(); ++it) {
            if (!premier)
                sortie += ',';
            premier = false;
            aLaLigne(niveau + 1);
            if (objet) {
                // dump on the key alone supplies the quotes and escapes.
                sortie += ordered_json(it.key()).dump();
                sortie += indente ? ": " : ":";
            }
            ecrireJson(*it, indentation, niveau + 1, sortie);
        }
        aLaLigne(niveau);
        sortie += objet ? '}' : ']';
        return;
    }
    // Reals are caught before dump so that texteNombre decides their digits. NaN and the
    // infinities do not arrive here from versJsonTexte, since versJsonSimple has turned them into
    // "$reel" objects.
    if (j.is_number_float()) {
        sortie += texteNombre(j.get<double>()).toStdString();
        return;
    }
    sortie += j.dump();
}

} // namespace

QByteArray versJsonTexte(const Valeur& v, int indentation)
{
    std::string sortie;
    ecrireJson(versJsonSimple(v), indentation, 0, sortie);
    return QByteArray::fromStdString(sortie);
}

Valeur depuisJsonTexte(const QByteArray& texte)
{
    // depuisJsonSimple has no depth check of its own and recurses at each level, so the limit in
    // analyserJsonBorne is what keeps its stack use bounded.
    return depuisJsonSimple(analyserJsonBorne(texte));
}
