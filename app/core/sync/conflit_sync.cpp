/*
 * Decides whether a queued modification is already present on the server, and records the conflict
 * when the two versions must be settled by a person. The record is a pair of document creations,
 * the conflict and a notification pointing to it, built together and sent in one commit. Their ids
 * and the request headers come from the operation id, which is what lets a repeated send meet the
 * documents of the first.
 */
#include "app/core/sync/conflit_sync.h"

#include <nlohmann/json.hpp>

#include "app/core/sync/ecritures_rejeu.h"
#include "app/core/sync/identifiants_rejeu.h"
#include "app/core/sync/operation_rejouee.h"
#include "platform/values/comparaison.h"

namespace
{

nlohmann::ordered_json ecrituresConflit(const OperationRejouee& operation,
                                        const QString& collection,
                                        const QString& documentId,
                                        Carte versionServeur,
                                        Carte versionLocale,
                                        const Horodatage& attendu,
                                        const Horodatage& reel)
{
    using EcrituresRejeu::Condition;
    const QString shop = QStringLiteral("boutiques/") + operation.boutiqueId;
    // The two suffixes give the conflict and its notification separate derivation inputs, while a
    // resend of the same operation repeats both inputs exactly.
    const QString conflitId =
        IdentifiantsRejeu::idDocumentDerive(operation.idOperation + QStringLiteral("/conflit"));
    const QString notificationId =
        IdentifiantsRejeu::idDocumentDerive(operation.idOperation + QStringLiteral("/notification"));
    // Both versions are stored whole beside the two timestamps, so the choice can be made from
    // this document even if the target changes again.
    const Carte conflit{{QStringLiteral("collection_cible"), collection},
                        {QStringLiteral("document_id"), documentId},
                        {QStringLiteral("version_serveur"), std::move(versionServeur)},
                        {QStringLiteral("version_locale_tentee"), std::move(versionLocale)},
                        {QStringLiteral("appareil_id_origine"), operation.appareilId},
                        {QStringLiteral("modif_timestamp_attendu"), attendu},
                        {QStringLiteral("modif_timestamp_reel"), reel},
                        {QStringLiteral("statut"), QStringLiteral("non_resolu")}};
    const QString corps =
        QStringLiteral("Une modification sur \"") + collection + QStringLiteral("\" (document ") +
        documentId +
        QStringLiteral(
            ") est entrée en conflit avec une autre modification effectuée entretemps. Une action est "
            "requise pour choisir quelle version conserver.");
    // lien_conflit_id holds the id derived above, so the notification can name the conflict before
    // either document is written.
    const Carte notification{{QStringLiteral("type"), QStringLiteral("alerte")},
                             {QStringLiteral("boutique_id"), operation.boutiqueId},
                             {QStringLiteral("titre"), QStringLiteral("Conflit de synchronisation détecté")},
                             {QStringLiteral("corps"), corps},
                             {QStringLiteral("lu"), false},
                             {QStringLiteral("lien_conflit_id"), conflitId}};
    nlohmann::ordered_json ecritures = nlohmann::ordered_json::array();
    // The creation condition keeps a resend from overwriting a conflict that has since been
    // changed. date_detection is left to the server's clock.
    ecritures.push_back(EcrituresRejeu::ecriture(shop + QStringLiteral("/conflits_sync/") + conflitId,
                                                 conflit, Condition::Inexistant,
                                                 {QStringLiteral("date_detection")}));
    ecritures.push_back(EcrituresRejeu::ecriture(shop + QStringLiteral("/notifications/") + notificationId,
                                                 notification, Condition::Inexistant,
                                                 {QStringLiteral("date_creation")}));
    return ecritures;
}

} // namespace

namespace ConflitSync
{

bool dejaAppliquee(const Carte& versionServeur, const Carte& donnees)
{
    // Only the fields of donnees are walked, so extra server fields do not matter. With donnees
    // {nom: "A", auteur_id: "u2"} and a server version {nom: "A", prix: 5, auteur_id: "u1"},
    // auteur_id is skipped, nom matches and the result is true. An empty donnees also gives true.
    for (const auto& [champ, valeur] : donnees) {
        if (champsIgnores.contains(champ))
            continue;
        const Valeur* serveur = versionServeur.trouver(champ);
        // A field absent from the server counts as a difference, whatever the local value is.
        if (!serveur || !egalesEnBase(*serveur, valeur))
            return false;
    }
    return true;
}

QCoro::Task<> enregistrerConflit(OperationRejouee operation,
                                 QString collection,
                                 QString documentId,
                                 Carte versionServeur,
                                 Carte versionLocale,
                                 Horodatage attendu,
                                 Horodatage reel)
{
    nlohmann::ordered_json ecritures =
        ecrituresConflit(operation, collection, documentId, std::move(versionServeur),
                         std::move(versionLocale), attendu, reel);
    // validerCreation takes an already existing document as success, so replaying an operation
    // whose conflict was recorded ends normally.
    co_await EcrituresRejeu::validerCreation(
        std::move(ecritures), IdentifiantsRejeu::entetes(operation.idOperation, QStringLiteral("conflit")));
}

} // namespace ConflitSync
