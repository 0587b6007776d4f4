/*
 * Sends authenticated requests to the Firestore REST API, encodes values for it and commits groups
 * of writes atomically. Requests pass through envoyer, which takes the token, then
 * envoyerAvecJeton, which turns a missing answer into a network error; an answer with any HTTP
 * code is returned, and the caller compares the code and throws depuisReponse if needed. A guarded
 * update goes in order: lire gives the document's updateTime, ecritureMiseAJour makes it a
 * precondition, and valider sends the write. No state is kept between calls.
 */
#include "app/core/services/rest/firestore_rest_commit_service.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>

#include "app/core/services/rest/configuration_rest.h"
#include "app/core/services/rest/erreur_commit_rest.h"
#include "platform/cloud/client_http.h"

using Json = nlohmann::ordered_json;

namespace
{

// Names the types that versValeur refuses, for its error message; the types it encodes need no
// name here.
const char* nomType(Valeur::Type type)
{
    switch (type) {
    case Valeur::Type::Octets:
        return "octets";
    case Valeur::Type::Reference:
        return "référence";
    case Valeur::Type::PointGeo:
        return "point géographique";
    case Valeur::Type::Sentinelle:
        return "sentinelle";
    default:
        return "inconnu";
    }
}

QString texteHorodatage(const Horodatage& h)
{
    const qint64 micros = h.microsecondes();
    // The second modulo keeps the remainder between 0 and 999 for instants before 1970: -1
    // microsecond gives -1, then 999.
    const qint64 resteMicros = ((micros % 1000) + 1000) % 1000;
    QString texte = QDateTime::fromMSecsSinceEpoch(h.millisecondes(), QTimeZone::utc())
                        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Three padded digits extend the milliseconds to microseconds: a remainder of 7 after ".001"
    // gives ".001007", where an unpadded 7 would read as ".0017".
    if (resteMicros != 0)
        texte += QStringLiteral("%1").arg(resteMicros, 3, 10, QLatin1Char('0'));
    return texte + QLatin1Char('Z');
}

Valeur valeurJsonPlate(const Json& j)
{
    if (j.is_string())
        return QString::fromStdString(j.get<std::string>());
    if (j.is_boolean())
        return j.get<bool>();
    // Integers are tested before is_number, which is also true for them and would turn them into
    // doubles.
    if (j.is_number_integer())
        return j.get<qint64>();
    if (j.is_number())
        return j.get<double>();
    return {};
}

// Tolerant reader for lire: unlike the strict decoder, it gives null for what it cannot read
// instead of throwing. Maps, arrays, references and geographic points also become null, so a null
// here does not prove that the stored field is null.
Valeur lirePlat(const Json& v)
{
    if (!v.is_object() || v.contains("nullValue"))
        return {};
    if (const auto it = v.find("stringValue"); it != v.end())
        return valeurJsonPlate(*it);
    if (const auto it = v.find("booleanValue"); it != v.end())
        return valeurJsonPlate(*it);
    if (const auto it = v.find("integerValue"); it != v.end()) {
        bool ok = false;
        // An integer is expected as a string; anything else leaves ok false and ends as null, as
        // does a number beyond 64 bits.
        const qint64 n = it->is_string() ? QString::fromStdString(it->get<std::string>()).toLongLong(&ok) : 0;
        return ok ? Valeur(n) : Valeur();
    }
    if (const auto it = v.find("doubleValue"); it != v.end())
        return it->is_number() ? Valeur(it->get<double>()) : Valeur();
    if (const auto it = v.find("timestampValue"); it != v.end())
        return valeurJsonPlate(*it);
    return {};
}

Json transformsHeureServeur(const QStringList& champs)
{
    Json transforms = Json::array();
    // REQUEST_TIME makes the server fill the field with its own time, so the device clock has no
    // influence on it.
    for (const QString& champ : champs)
        transforms.push_back({{"fieldPath", champ.toStdString()}, {"setToServerValue", "REQUEST_TIME"}});
    return transforms;
}

Json champsEncodes(const Carte& donnees)
{
    // Starts as an object so that an empty map is sent as {} and not as null.
    Json champs = Json::object();
    for (const auto& [cle, valeur] : donnees)
        champs[cle.toStdString()] = FirestoreRestCommitService::versValeur(valeur);
    return champs;
}

std::string nomDocument(const QString& chemin)
{
    // A write names its document by the full resource name, not by the path relative to the
    // database that the callers pass.
    return QString(ConfigurationRest::racineRessources() + QLatin1Char('/') + chemin).toStdString();
}

} // namespace

namespace FirestoreRestCommitService
{

QCoro::Task<ReponseRest> envoyer(QByteArray methode,
                                 QUrl adresse,
                                 QByteArray corps,
                                 std::optional<std::chrono::milliseconds> delai,
                                 EntetesRest entetes)
{
    const QString jeton = co_await ConfigurationRest::jeton();
    // With no token nothing is sent; the error imitates a server 401 so that estSession recognises
    // it like a real refusal.
    if (jeton.isNull())
        throw ErreurCommitRest(401, QStringLiteral("UNAUTHENTICATED"),
                               QStringLiteral("utilisateur non connecté"), false);
    co_return co_await envoyerAvecJeton(jeton, std::move(methode), std::move(adresse), std::move(corps),
                                        delai, std::move(entetes));
}

QCoro::Task<ReponseRest> envoyerAvecJeton(QString jeton,
                                          QByteArray methode,
                                          QUrl adresse,
                                          QByteArray corps,
                                          std::optional<std::chrono::milliseconds> delai,
                                          EntetesRest entetes)
{
    ClientHttp::Entetes tous;
    if (!jeton.isNull())
        tous.append({QByteArray("Authorization"), "Bearer " + jeton.toUtf8()});
    tous.append({QByteArray("Content-Type"), QByteArray("application/json")});
    tous.append(entetes);
    const int delaiMs = delai ? int(delai->count()) : ClientHttp::sansDelai;
    ResultatHttp reponse = co_await ClientHttp::partage().envoyer(std::move(methode), std::move(adresse),
                                                                  std::move(corps), std::move(tous), delaiMs);
    // Only the absence of an answer throws here. An HTTP error such as 404 or 409 is returned as a
    // ReponseRest, because its meaning depends on the request.
    switch (reponse.echec) {
    case EchecHttp::aucun:
        co_return ReponseRest{reponse.codeHttp, std::move(reponse.corps)};
    case EchecHttp::delai:
        throw ErreurCommitRest(std::nullopt, ErreurCommitRest::statutDelaiDepasse,
                               QStringLiteral("délai dépassé"), true);
    // Both cases go on to the throw below, and only nonParvenue sets the flag there: after an
    // interruption the server may already have applied the request.
    case EchecHttp::nonParvenue:
    case EchecHttp::interrompue:
        break;
    }
    throw ErreurCommitRest(std::nullopt, std::nullopt, nettoyerRaison(reponse.raison), true,
                           reponse.echec == EchecHttp::nonParvenue);
}

ErreurCommitRest depuisReponse(const ReponseRest& reponse)
{
    // The last argument turns parse exceptions off: a body that is not JSON gives a discarded
    // value, neither object nor array, and the error then carries the HTTP code alone.
    const Json corps = Json::parse(reponse.corps.constData(),
                                   reponse.corps.constData() + reponse.corps.size(), nullptr, false);
    const Json* erreur = nullptr;
    if (corps.is_object() && corps.contains("error"))
        erreur = &corps["error"];
    else if (corps.is_array() && !corps.empty() && corps.front().is_object() &&
             corps.front().contains("error"))
        erreur = &corps.front()["error"];
    std::optional<QString> statut;
    std::optional<QString> message;
    if (erreur && erreur->is_object()) {
        const auto texte = [](const Json& j) {
            // A status or message that is not a string is kept as its JSON text, so that nothing
            // received is lost.
            return QString::fromStdString(j.is_string() ? j.get<std::string>() : j.dump());
        };
        if (const auto it = erreur->find("status"); it != erreur->end() && !it->is_null())
            statut = texte(*it);
        if (const auto it = erreur->find("message"); it != erreur->end() && !it->is_null())
            message = texte(*it);
    }
    return ErreurCommitRest(reponse.code, statut, nettoyerRaison(message), false);
}

QString nettoyerRaison(const std::optional<QString>& texte)
{
    static const QRegularExpression chemin(QStringLiteral("projects/\\S+"));
    static const QRegularExpression blancs(QStringLiteral("\\s+"));
    QString propre = texte.value_or(QString());
    // Resource paths are masked up to the next blank: "projects/p/databases/d missing" becomes
    // "[chemin] missing". This comes before the cut to 200 characters, so a long path does not use
    // up that length.
    propre.replace(chemin, QStringLiteral("[chemin]"));
    propre.replace(blancs, QStringLiteral(" "));
    propre = propre.trimmed();
    if (propre.isEmpty())
        return QStringLiteral("aucune précision");
    if (propre.size() > 200)
        return propre.left(200) + QStringLiteral("…");
    return propre;
}

Json versValeur(const Valeur& valeur)
{
    switch (valeur.type()) {
    case Valeur::Type::Nul:
        return {{"nullValue", nullptr}};
    case Valeur::Type::Texte:
        return {{"stringValue", valeur.versTexte().toStdString()}};
    case Valeur::Type::Entier:
        // Written as a string, since the API represents 64-bit integers that way and a JSON number
        // may lose precision beyond 2^53.
        return {{"integerValue", std::to_string(valeur.versEntier())}};
    case Valeur::Type::Reel:
        return {{"doubleValue", valeur.versReel()}};
    case Valeur::Type::Booleen:
        return {{"booleanValue", valeur.versBooleen()}};
    case Valeur::Type::Horodatage:
        return {{"timestampValue", texteHorodatage(valeur.versHorodatage()).toStdString()}};
    case Valeur::Type::Liste: {
        Json valeurs = Json::array();
        // Elements are encoded by recursion, so an unsupported type at any depth throws before a
        // request is sent.
        for (const Valeur& element : valeur.liste())
            valeurs.push_back(versValeur(element));
        return {{"arrayValue", {{"values", valeurs}}}};
    }
    case Valeur::Type::Carte:
        return {{"mapValue", {{"fields", champsEncodes(valeur.carte())}}}};
    default:
        throw std::invalid_argument(std::string("Type non supporté : ") + nomType(valeur.type()));
    }
}

QCoro::Task<DocumentRestLu> lire(QString chemin)
{
    const ReponseRest reponse =
        co_await envoyer("GET", QUrl(ConfigurationRest::adresseDocuments() + QLatin1Char('/') + chemin), {});
    // An absent document is a normal result, told by existe being false, and not an error.
    if (reponse.code == 404)
        co_return DocumentRestLu{};
    if (reponse.code != 200)
        throw depuisReponse(reponse);
    const Json corps = Json::parse(reponse.corps.constData(),
                                   reponse.corps.constData() + reponse.corps.size(), nullptr, false);
    DocumentRestLu lu;
    lu.existe = true;
    // A 200 answer whose body is not an object is reported as existing, with no fields and no
    // update date.
    if (!corps.is_object())
        co_return lu;
    if (const auto champs = corps.find("fields"); champs != corps.end() && champs->is_object())
        for (const auto& [cle, valeur] : champs->items())
            lu.champs.inserer(QString::fromStdString(cle), lirePlat(valeur));
    // Kept as the exact text received, because ecritureMiseAJour takes the date as text and the
    // server compares it with the stored one.
    if (const auto date = corps.find("updateTime"); date != corps.end() && date->is_string())
        lu.dateMiseAJour = QString::fromStdString(date->get<std::string>());
    co_return lu;
}

QCoro::Task<void> valider(Json writes, EntetesRest entetes)
{
    // The writes share one commit request, so a failed precondition on one of them rejects the
    // whole list.
    const Json corps = {{"writes", std::move(writes)}};
    const ReponseRest reponse =
        co_await envoyer("POST", QUrl(ConfigurationRest::adresseDocuments() + QStringLiteral(":commit")),
                         QByteArray::fromStdString(corps.dump()), delaiRequete, std::move(entetes));
    if (reponse.code != 200)
        throw depuisReponse(reponse);
}

Json ecritureCreation(const QStringList& champsHeureServeur, const QString& chemin, const Carte& donnees)
{
    Json ecriture = {{"update", {{"name", nomDocument(chemin)}, {"fields", champsEncodes(donnees)}}}};
    if (!champsHeureServeur.isEmpty())
        ecriture["updateTransforms"] = transformsHeureServeur(champsHeureServeur);
    // The commit fails if the document already exists, so a creation does not overwrite one;
    // estDejaExistant recognises that error.
    ecriture["currentDocument"] = {{"exists", false}};
    return ecriture;
}

Json ecritureMiseAJour(const QString& chemin, const Carte& donnees, const QString& dateMiseAJour)
{
    // The mask limits the update to the keys of donnees; without it the server would replace the
    // whole document and drop its other fields. Its entries are field paths, in which a dot
    // separates levels, so the keys must be plain names.
    Json masque = Json::array();
    for (const auto& entree : donnees)
        masque.push_back(entree.first.toStdString());
    // modif_timestamp is set by the server and need not be in donnees. The updateTime condition
    // rejects the write if the document changed since it was read, which estConflitVersion
    // reports.
    return {{"update", {{"name", nomDocument(chemin)}, {"fields", champsEncodes(donnees)}}},
            {"updateMask", {{"fieldPaths", masque}}},
            {"updateTransforms", transformsHeureServeur({QStringLiteral("modif_timestamp")})},
            {"currentDocument", {{"updateTime", dateMiseAJour.toStdString()}}}};
}

QString genererId()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    // bounded(62) gives 0 to 61, which leaves out the terminating zero of the array. Twenty draws
    // among 62 characters make about 7e35 identifiers, so a collision is not checked for here.
    for (int i = 0; i < 20; ++i)
        id += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
    return id;
}

} // namespace FirestoreRestCommitService
