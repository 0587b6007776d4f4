/*
 * Stores a signature in three awaited steps: upload the image, ask for its download address, then
 * commit that address with the date to the document. A failure in one step throws and skips the
 * following ones.
 */
#include "app/core/sync/ecriture_signature.h"

#include <nlohmann/json.hpp>

#include <QUrl>

#include "app/core/sync/ecritures_rejeu.h"
#include "platform/cloud/stockage_cloud.h"
#include "platform/values/valeur.h"

namespace
{

nlohmann::ordered_json ecrituresSignature(const QString& chemin, const QUrl& adresse, const Horodatage& date)
{
    const Carte champs{{QStringLiteral("signature_url"), adresse.toString()},
                       {QStringLiteral("signature_date"), date}};
    nlohmann::ordered_json ecritures = nlohmann::ordered_json::array();
    // The Existant condition limits the update to these two fields and refuses to create a missing
    // document.
    ecritures.push_back(EcrituresRejeu::ecriture(chemin, champs, EcrituresRejeu::Condition::Existant));
    return ecritures;
}

} // namespace

QCoro::Task<> ecrireSignature(
    StockageCloud& stockage, QString cheminDocument, QByteArray png, Horodatage date, EntetesRest entetes)
{
    const QString fichier = cheminDocument + QStringLiteral("/signature.png");
    // The upload comes first so that the document never points to a file not yet stored.
    co_await stockage.televerser(fichier, std::move(png), QStringLiteral("image/png"));
    const QUrl adresse = co_await stockage.adresseTelechargement(fichier);
    co_await FirestoreRestCommitService::valider(ecrituresSignature(cheminDocument, adresse, date),
                                                 std::move(entetes));
}
