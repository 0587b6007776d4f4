/*
 * Posts a named function's arguments as JSON under "data" and gives back the object found under
 * "result". call takes the session's token and stops without one, callAvecJeton builds the request
 * and sorts the answer, and appeler wraps call so that its failures come out as one error type.
 * The answer is examined in a fixed order: JSON object, "error" member, HTTP code, then "result".
 */
#include "app/core/services/appel_fonction_serveur.h"

#include <nlohmann/json.hpp>

#include "app/core/services/rest/configuration_rest.h"
#include "app/core/services/rest/erreur_commit_rest.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "platform/cloud/entete_id_operation.h"
#include "platform/values/json_texte.h"

using Json = nlohmann::ordered_json;

namespace
{
// A member that is missing or null gives the default; one that is not text gives its JSON, so a
// status of 404 becomes "404".
QString texteMembre(const Json& objet, const char* cle, const QString& defaut)
{
    const auto it = objet.find(cle);
    if (it == objet.end() || it->is_null())
        return defaut;
    return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
}
} // namespace

namespace CloudFunctionsRestService
{

QCoro::Task<Carte> call(QString nom, Carte arguments, EntetesRest entetes)
{
    const QString jeton = co_await ConfigurationRest::jeton();
    if (jeton.isNull())
        throw Erreur(QStringLiteral("Utilisateur non authentifié."));
    co_return co_await callAvecJeton(jeton, std::move(nom), std::move(arguments), std::move(entetes));
}

QCoro::Task<Carte> callAvecJeton(QString jeton, QString nom, Carte arguments, EntetesRest entetes)
{
    // Every signed-in call carries an operation id, so that a request the network layer sends again after
    // a cut answer is applied once.
    bool avecId = jeton.isEmpty();
    // An id brought by the caller is kept, which lets a retry reuse the id of its first attempt. A
    // call with an empty token starts with avecId true and gets none.
    for (const auto& entete : std::as_const(entetes))
        avecId = avecId || entete.first == QByteArrayView(enteteIdOperation);
    if (!avecId)
        entetes.append({QByteArray(enteteIdOperation), FirestoreRestCommitService::genererId().toUtf8()});
    const Json corps = {{"data", versJsonSimple(Valeur(std::move(arguments)))}};
    const ReponseRest reponse = co_await FirestoreRestCommitService::envoyerAvecJeton(
        jeton, "POST", ConfigurationRest::adresseFonction(nom), QByteArray::fromStdString(corps.dump()),
        std::nullopt, std::move(entetes));
    // Parsing with exceptions off gives a discarded value for bad JSON, which the next test turns
    // into ErreurValeur.
    const Json lu = Json::parse(reponse.corps.constData(), reponse.corps.constData() + reponse.corps.size(),
                                nullptr, false);
    if (lu.is_discarded() || !lu.is_object())
        throw ErreurValeur(QStringLiteral("Réponse de la fonction illisible."));
    // Looked at before the HTTP code, so a 403 answer with an error object keeps its own status
    // instead of becoming "http-403". An "error" that is not an object counts as an empty one and
    // gives the defaults.
    if (const auto erreur = lu.find("error"); erreur != lu.end()) {
        const Json objet = erreur->is_object() ? *erreur : Json::object();
        const auto details = objet.find("details");
        throw CloudFunctionRestException(
            texteMembre(objet, "status", QStringLiteral("unknown")),
            texteMembre(objet, "message", QStringLiteral("Erreur inconnue.")),
            details == objet.end() || details->is_null() ? Valeur() : depuisJsonSimple(*details));
    }
    // Reached only with a JSON object that has no "error"; a body that is not JSON has already
    // failed as unreadable, whatever its code.
    if (reponse.code != 200)
        throw CloudFunctionRestException(QStringLiteral("http-") + QString::number(reponse.code),
                                         QStringLiteral("Erreur HTTP ") + QString::number(reponse.code) +
                                             QStringLiteral(" : ") + QString::fromUtf8(reponse.corps));
    const auto resultat = lu.find("result");
    if (resultat == lu.end() || !resultat->is_object())
        throw ErreurValeur(QStringLiteral("Réponse de la fonction illisible."));
    co_return depuisJsonSimple(*resultat).carte();
}

} // namespace CloudFunctionsRestService

namespace AppelFonctionServeur
{

QCoro::Task<Carte> appeler(QString nom, Carte arguments, QString avertissementIncertain, EntetesRest entetes)
{
    try {
        co_return co_await CloudFunctionsRestService::call(std::move(nom), std::move(arguments),
                                                           std::move(entetes));
    } catch (const ErreurFonctionServeur&) {
        // Passed on unchanged; the catch-all below would flatten it to "unknown".
        throw;
    } catch (const CloudFunctionRestException& e) {
        throw ErreurFonctionServeur::depuis(e.statut(), e.message(), avertissementIncertain);
    } catch (const ErreurCommitRest& e) {
        // A request that never reached the server has no uncertain effect to warn about.
        if (e.reseau())
            throw ErreurFonctionServeur::depuis(
                e.delaiDepasse() ? QStringLiteral("deadline-exceeded") : QStringLiteral("unavailable"),
                std::nullopt, e.nonParvenue() ? QString() : avertissementIncertain);
        throw ErreurFonctionServeur::depuis(QStringLiteral("unknown"));
    } catch (...) {
        // A missing token and an unreadable answer end here as well, without their own message.
        throw ErreurFonctionServeur::depuis(QStringLiteral("unknown"));
    }
}

} // namespace AppelFonctionServeur
