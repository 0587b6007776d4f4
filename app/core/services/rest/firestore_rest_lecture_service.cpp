/*
 * Reads single documents and filtered, sorted pages of a collection through the Firestore REST
 * API, and words read failures for the user. Both readers send through
 * FirestoreRestCommitService::envoyer, turn an unexpected HTTP code into an ErreurCommitRest and
 * decode the fields strictly, so one unreadable document fails the whole read. messageErreur takes
 * the exceptions that these steps can throw and chooses a French sentence by type, then by code or
 * status.
 */
#include "app/core/services/rest/firestore_rest_lecture_service.h"

#include <nlohmann/json.hpp>

#include <QUrl>

#include "app/core/services/rest/configuration_rest.h"
#include "app/core/services/rest/decodeur_valeur_firestore_rest.h"
#include "app/core/services/rest/erreur_commit_rest.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "app/core/services/rest/nom_type_erreur.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/values/erreur.h"

using Json = nlohmann::ordered_json;

namespace
{

// Does not throw on bad JSON: the result is then a discarded value, which the callers catch by
// checking for the object or array they expect.
Json lireJson(const QByteArray& corps)
{
    return Json::parse(corps.constData(), corps.constData() + corps.size(), nullptr, false);
}

Json filtreJson(const FiltreRest& filtre)
{
    return {{"fieldFilter",
             {{"field", {{"fieldPath", filtre.champ.toStdString()}}},
              {"op", filtre.operateur.toStdString()},
              {"value", FirestoreRestCommitService::versValeur(filtre.valeur)}}}};
}

Json requeteStructuree(const QString& collection, const OptionsLectureCollection& options)
{
    // One document more than the limit is requested, so that lireCollection can tell whether more
    // follow without a second query: a limit of 50 asks for 51.
    Json requete = {{"from", Json::array({{{"collectionId", collection.toStdString()}}})},
                    {"limit", options.limite + 1}};
    if (options.filtres.size() == 1) {
        requete["where"] = filtreJson(options.filtres.front());
    } else if (options.filtres.size() > 1) {
        // Several filters must all hold; a single one is sent as it is, without the composite
        // wrapper.
        Json filtres = Json::array();
        for (const FiltreRest& filtre : options.filtres)
            filtres.push_back(filtreJson(filtre));
        requete["where"] = {{"compositeFilter", {{"op", "AND"}, {"filters", filtres}}}};
    }
    if (options.triChamp)
        requete["orderBy"] = Json::array(
            {{{"field", {{"fieldPath", options.triChamp->toStdString()}}}, {"direction", "DESCENDING"}}});
    // Cursor values are matched by position with the orderBy fields, so apres is a value of
    // triChamp. With "before" false the page starts past that value: in descending order, a cursor
    // of 10 begins with values below 10.
    if (options.apres)
        requete["startAt"] = {
            {"values", Json::array({FirestoreRestCommitService::versValeur(*options.apres)})},
            {"before", false}};
    return requete;
}

DocumentRestListe documentListe(const Json& document)
{
    if (!document.is_object())
        throw ErreurValeur(QStringLiteral("Document Firestore illisible."));
    const auto nom = document.find("name");
    const QString texteNom = nom != document.end() && nom->is_string()
                                 ? QString::fromStdString(nom->get<std::string>())
                                 : QString();
    const auto champs = document.find("fields");
    // The identifier is the last segment of the resource name: ".../documents/clients/42" gives
    // "42", and a missing name gives an empty one. Absent fields are passed as null and decode to
    // an empty map.
    return {texteNom.section(QLatin1Char('/'), -1),
            DecodeurValeurFirestoreRest::decoderChamps(champs == document.end() ? Json() : *champs)};
}

} // namespace

namespace FirestoreRestLectureService
{

QCoro::Task<std::optional<Carte>> lireDocument(QString chemin)
{
    const ReponseRest reponse = co_await FirestoreRestCommitService::envoyer(
        "GET", QUrl(ConfigurationRest::adresseDocuments() + QLatin1Char('/') + chemin), {});
    // Nothing is returned for an absent document, which keeps it distinct from a document that
    // exists without fields, returned as an empty map.
    if (reponse.code == 404)
        co_return std::nullopt;
    if (reponse.code != 200)
        throw FirestoreRestCommitService::depuisReponse(reponse);
    const Json corps = lireJson(reponse.corps);
    if (!corps.is_object())
        throw ErreurValeur(QStringLiteral("Réponse Firestore illisible."));
    const auto champs = corps.find("fields");
    co_return DecodeurValeurFirestoreRest::decoderChamps(champs == corps.end() ? Json() : *champs);
}

QCoro::Task<ResultatListeRest>
lireCollection(QString collection, QString parent, OptionsLectureCollection options)
{
    QString adresse = ConfigurationRest::adresseDocuments();
    // A parent is a document path, and the query then covers the collection directly under it;
    // without one it covers the collection at the root.
    if (!parent.isEmpty())
        adresse += QLatin1Char('/') + parent;
    const Json corps = {{"structuredQuery", requeteStructuree(collection, options)}};
    const ReponseRest reponse = co_await FirestoreRestCommitService::envoyer(
        "POST", QUrl(adresse + QStringLiteral(":runQuery")), QByteArray::fromStdString(corps.dump()));
    if (reponse.code != 200)
        throw FirestoreRestCommitService::depuisReponse(reponse);
    const Json liste = lireJson(reponse.corps);
    if (!liste.is_array())
        throw ErreurValeur(QStringLiteral("Réponse Firestore illisible."));
    ResultatListeRest resultat;
    for (const Json& element : liste) {
        if (!element.is_object())
            throw ErreurValeur(QStringLiteral("Réponse Firestore illisible."));
        // Some elements hold no document, for instance the lone read time sent when nothing
        // matches; they are skipped and not treated as errors.
        if (const auto document = element.find("document"); document != element.end())
            resultat.documents.push_back(documentListe(*document));
    }
    // The surplus document only proves that there is more, so it is dropped: with a limit of 50,
    // receiving 51 keeps 50 and sets aSuite, while receiving exactly 50 leaves it false.
    if (resultat.documents.size() > options.limite) {
        resultat.documents.resize(options.limite);
        resultat.aSuite = true;
    }
    co_return resultat;
}

QString messageErreur(std::exception_ptr erreur)
{
    try {
        // The pointer must hold an exception, as rethrowing a null one is undefined. Rethrowing
        // lets the catch clauses sort it by type.
        std::rethrow_exception(erreur);
    } catch (const ErreurCommitRest& e) {
        // Tested first because a network failure has no HTTP code, and its status, if present,
        // only tells of a timeout.
        if (e.reseau())
            return QStringLiteral("Pas de connexion : impossible d'actualiser la liste.");
        if (e.estSession())
            return QStringLiteral("Session expirée : reconnectez-vous puis actualisez.");
        if (e.estPermission())
            return QStringLiteral("Accès refusé : vous n'avez pas le droit de lire ces données.");
        if (e.codeHttp() == 404)
            return QStringLiteral("Élément introuvable.");
        // FAILED_PRECONDITION has other causes too, so the message must also mention an index,
        // whatever the letter case, before this advice is given.
        if (e.statut() == QStringLiteral("FAILED_PRECONDITION") &&
            e.message().toLower().contains(QStringLiteral("index")))
            return QStringLiteral("Un index Firestore est manquant pour cette liste : il doit être créé "
                                  "(voir le bilan), puis actualisez.");
        return QStringLiteral("Lecture impossible (") + e.detail() + QStringLiteral(").");
    } catch (const ErreurValeur&) {
        // Raised by the checks above and by the decoder when an answer arrived but its content has
        // an unexpected shape.
        return QStringLiteral("Les données reçues sont illisibles : actualisez ou contactez le support.");
    } catch (const ErreurCloud& e) {
        // The kit's own failure to reach the backend (its token refresh, offline).
        if (e.estEchecReseau())
            return QStringLiteral("Pas de connexion : impossible d'actualiser la liste.");
        return QStringLiteral("Lecture impossible : ") + nomTypeErreur(erreur) + QStringLiteral(".");
    } catch (...) {
        // Last resort for the other exceptions: only the type name is shown, not their own text.
        return QStringLiteral("Lecture impossible : ") + nomTypeErreur(erreur) + QStringLiteral(".");
    }
}

} // namespace FirestoreRestLectureService
