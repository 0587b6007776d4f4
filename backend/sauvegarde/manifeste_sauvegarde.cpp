/*
 * Turns a backup's manifest into JSON text and back. The two directions must agree on the key
 * names, and reading checks the format and version before the other fields. Whether a failure
 * comes from the JSON library or from these checks, the caller receives an Erreur with the same
 * opening words.
 */
#include "backend/sauvegarde/manifeste_sauvegarde.h"

#include <nlohmann/json.hpp>

#include "platform/values/erreur.h"

namespace
{

using Json = nlohmann::ordered_json;

// Reading refuses any other format or version, so changing either value makes the archives already
// written unreadable.
constexpr const char* kFormat = "talvo-serveur-sauvegarde";
constexpr int kVersion = 1;

std::string texte(const QString& s)
{
    return s.toStdString();
}

QString texte(const Json& j)
{
    return QString::fromStdString(j.get<std::string>());
}

} // namespace

QByteArray ManifesteSauvegarde::versJson() const
{
    // Created explicitly as an object so that a backup without documents gives {} and not null;
    // the list of files below is an explicit array for the same reason.
    Json documents = Json::object();
    for (auto it = comptages.documents.cbegin(); it != comptages.documents.cend(); ++it)
        documents[texte(it.key())] = it.value();
    Json liste = Json::array();
    for (const FichierSauvegarde& f : fichiers)
        liste.push_back({{"nom", texte(f.nom)}, {"taille", f.taille}, {"sha256", f.sha256.toStdString()}});
    const Json j = {
        {"format", kFormat},
        {"version", kVersion},
        {"creee_le", texte(creeeLe.toUTC().toString(Qt::ISODateWithMs))},
        {"comptages",
         {{"documents", documents},
          {"comptes", comptages.comptes},
          {"objets_stockes", comptages.objetsStockes}}},
        {"fichiers", liste},
    };
    return QByteArray::fromStdString(j.dump(2)) + '\n';
}

ManifesteSauvegarde ManifesteSauvegarde::depuisJson(const QByteArray& json)
{
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so is refused just below.
    const Json j = Json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
    try {
        // A missing format reads as an empty string and is refused with the same message; one that
        // is not a string throws a Json::exception.
        if (!j.is_object() || j.value("format", std::string()) != kFormat)
            throw Erreur(QStringLiteral("ce n'est pas une sauvegarde de talvo-serveur"));
        if (j.at("version").get<int>() != kVersion)
            throw Erreur(QStringLiteral("version %1 inconnue").arg(j.at("version").get<int>()));
        ManifesteSauvegarde m;
        m.creeeLe = QDateTime::fromString(texte(j.at("creee_le")), Qt::ISODateWithMs);
        // From here on, at() and get() throw on a missing key or a wrong type, and the handler
        // below turns that into Erreur.
        const Json& c = j.at("comptages");
        for (const auto& [collection, nombre] : c.at("documents").items())
            m.comptages.documents.insert(QString::fromStdString(collection), nombre.get<qint64>());
        m.comptages.comptes = c.at("comptes").get<qint64>();
        m.comptages.objetsStockes = c.at("objets_stockes").get<qint64>();
        for (const Json& f : j.at("fichiers"))
            m.fichiers.append({texte(f.at("nom")), f.at("taille").get<qint64>(),
                               QByteArray::fromStdString(f.at("sha256").get<std::string>())});
        return m;
    } catch (const Json::exception& e) {
        throw Erreur(
            QStringLiteral("Manifeste de sauvegarde invalide : %1.").arg(QString::fromUtf8(e.what())));
    } catch (const Erreur& e) {
        throw Erreur(QStringLiteral("Manifeste de sauvegarde invalide : %1.").arg(e.message()));
    }
}
