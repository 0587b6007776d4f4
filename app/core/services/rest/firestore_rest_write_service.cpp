/*
 * Turns a map of values into a Firestore JSON body, posts it under the user's token and takes the
 * new document's id from the reply. The value conversion and the sending belong to
 * FirestoreRestCommitService, the token and the address to ConfigurationRest. A missing token or
 * an unsupported value stops the task before anything is sent.
 */
#include "app/core/services/rest/firestore_rest_write_service.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/core/services/rest/configuration_rest.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "platform/values/erreur.h"

using Json = nlohmann::ordered_json;

namespace FirestoreRestWriteService
{

QCoro::Task<QString> creerDocument(QString cheminCollection, Carte donnees)
{
    const QString jeton = co_await ConfigurationRest::jeton();
    if (jeton.isNull())
        throw Erreur(QStringLiteral("Utilisateur non authentifié."));
    Json champs = Json::object();
    for (const auto& [cle, valeur] : donnees) {
        try {
            champs[cle.toStdString()] = FirestoreRestCommitService::versValeur(valeur);
        } catch (const std::invalid_argument& e) {
            // Keeps what follows the first " : " of the converter's message: "a : b" gives "b",
            // and a message without that separator gives an empty type.
            const QString type = QString::fromUtf8(e.what()).section(QStringLiteral(" : "), 1);
            throw Erreur(QStringLiteral("Type non supporté pour conversion REST Firestore : ") + type);
        }
    }
    const Json corps = {{"fields", champs}};
    const ReponseRest reponse = co_await FirestoreRestCommitService::envoyerAvecJeton(
        jeton, "POST", QUrl(ConfigurationRest::adresseDocuments() + QLatin1Char('/') + cheminCollection),
        QByteArray::fromStdString(corps.dump()), std::nullopt);
    if (reponse.code != 200)
        throw Erreur(QStringLiteral("Erreur REST Firestore (") + QString::number(reponse.code) +
                     QStringLiteral(") : ") + QString::fromUtf8(reponse.corps));
    const Json lu = Json::parse(reponse.corps.constData(), reponse.corps.constData() + reponse.corps.size(),
                                nullptr, false);
    // The parse above gives a discarded value instead of throwing, so a malformed body fails
    // is_object() and ends in the same error as a reply without a name.
    const auto nom = lu.is_object() ? lu.find("name") : lu.end();
    if (!lu.is_object() || nom == lu.end() || !nom->is_string())
        throw ErreurValeur(QStringLiteral("Réponse Firestore illisible."));
    // The name is a full path, so "projects/p/databases/d/documents/c/abc" gives "abc".
    co_return QString::fromStdString(nom->get<std::string>()).section(QLatin1Char('/'), -1);
}

} // namespace FirestoreRestWriteService
