/*
 * Builds the JSON writes of a Firestore commit from paths and field maps, and sends batches of
 * creations that may be repeated. The builders send nothing; their results are gathered in an
 * array by the caller.
 */
#include "app/core/sync/ecritures_rejeu.h"

#include <nlohmann/json.hpp>

#include "app/core/services/rest/configuration_rest.h"
#include "app/core/services/rest/erreur_commit_rest.h"
#include "platform/values/json_rest.h"
#include "platform/values/valeur.h"

using Json = nlohmann::ordered_json;

namespace EcrituresRejeu
{

Json suppression(const QString& chemin)
{
    return {
        {"delete", QString(ConfigurationRest::racineRessources() + QLatin1Char('/') + chemin).toStdString()}};
}

Json ecriture(const QString& chemin,
              const Carte& champs,
              Condition condition,
              const QStringList& champsHeureServeur)
{
    // Server-time fields leave the plain values and return as transforms. With fields a and b, and
    // b in champsHeureServeur, fields and mask hold a, and the transform sets b.
    Carte sansHeureServeur = champs;
    for (const QString& champ : champsHeureServeur)
        sansHeureServeur.retirer(champ);
    const std::string nom =
        QString(ConfigurationRest::racineRessources() + QLatin1Char('/') + chemin).toStdString();
    Json resultat = {{"update", {{"name", nom}, {"fields", champsVersJsonRest(sansHeureServeur)}}}};
    if (condition == Condition::Existant) {
        // Without a mask, the update would replace the whole document and drop the fields not
        // given.
        Json masque = Json::array();
        for (const auto& entree : sansHeureServeur)
            masque.push_back(entree.first.toStdString());
        resultat["updateMask"] = {{"fieldPaths", masque}};
    }
    if (!champsHeureServeur.isEmpty()) {
        Json transforms = Json::array();
        for (const QString& champ : champsHeureServeur)
            transforms.push_back({{"fieldPath", champ.toStdString()}, {"setToServerValue", "REQUEST_TIME"}});
        resultat["updateTransforms"] = transforms;
    }
    if (condition != Condition::Aucune)
        resultat["currentDocument"] = {{"exists", condition == Condition::Existant}};
    return resultat;
}

QCoro::Task<> validerCreation(Json ecritures, EntetesRest entetes)
{
    try {
        co_await FirestoreRestCommitService::valider(std::move(ecritures), std::move(entetes));
    } catch (const ErreurCommitRest& e) {
        // A commit is atomic, so this refusal means that none of its writes was applied this time.
        if (!e.estDejaExistant())
            throw;
    }
}

} // namespace EcrituresRejeu
