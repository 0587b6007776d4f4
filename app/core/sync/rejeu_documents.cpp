/*
 * Replays queued document creations and modifications against the shop's collections. Both read
 * the payload first, then commit a single write that carries a condition on the document's
 * existence and a header derived from the operation id. A creation may go on to clean the cache. A
 * modification first compares the server's modification time with the one the device knew, then
 * either writes the fields or records a conflict.
 */
#include "app/core/sync/rejeu_documents.h"

#include <nlohmann/json.hpp>

#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/core/sync/conflit_sync.h"
#include "app/core/sync/date_iso.h"
#include "app/core/sync/ecritures_rejeu.h"
#include "app/core/sync/erreur_rejeu.h"
#include "app/core/sync/identifiants_rejeu.h"
#include "app/core/sync/operation_rejouee.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/categories_dao.h"
#include "app/data/local/daos/emplacements_dao.h"
#include "app/data/local/daos/fournisseurs_dao.h"
#include "app/data/local/daos/unites_dao.h"

using EcrituresRejeu::Condition;
using Json = nlohmann::ordered_json;

namespace
{

const QString modifTimestamp = QStringLiteral("modif_timestamp");

// Called before either replay's first request, so an operation whose fields are not an object
// fails with nothing sent.
Carte donnees(const Carte& payload)
{
    const Valeur& valeur = payload.valeur(QStringLiteral("donnees"));
    if (!valeur.estCarte())
        throw ErreurRejeu(QStringLiteral("Le champ « donnees » de l'opération n'est pas un objet."));
    return valeur.carte();
}

// The known time may be a typed timestamp or an ISO text; both end up comparable with the server's
// value.
Horodatage heureConnue(const Valeur& connu)
{
    return connu.estHorodatage() ? connu.versHorodatage() : lireDateIso(connu.versTexte());
}

Json uneEcriture(const QString& chemin, const Carte& champs, Condition condition)
{
    Json ecritures = Json::array();
    ecritures.push_back(EcrituresRejeu::ecriture(chemin, champs, condition, {modifTimestamp}));
    return ecritures;
}

// The strings are taken by value so that the coroutine's frame owns them while it is suspended. A
// collection not listed here deletes nothing and gives 0.
QCoro::Task<int> supprimerLigneTemporaire(const AppDatabase& database, QString collection, QString id)
{
    if (collection == QLatin1String("articles"))
        co_return co_await database.articlesDao().supprimerArticle(id);
    if (collection == QLatin1String("fournisseurs"))
        co_return co_await database.fournisseursDao().supprimerFournisseur(id);
    if (collection == QLatin1String("emplacements"))
        co_return co_await database.emplacementsDao().supprimerEmplacement(id);
    if (collection == QLatin1String("categories"))
        co_return co_await database.categoriesDao().supprimerCategorie(id);
    if (collection == QLatin1String("unites"))
        co_return co_await database.unitesDao().supprimerUnite(id);
    co_return 0;
}

} // namespace

namespace RejeuDocuments
{

QCoro::Task<> rejouerCreation(OperationRejouee operation, const AppDatabase& database)
{
    const QString collection =
        IdentifiantsRejeu::segmentChemin(operation.payload, QStringLiteral("collection_cible"));
    const QString idLocal =
        IdentifiantsRejeu::segmentChemin(operation.payload, QStringLiteral("id_local_temporaire"));
    const Carte champs = donnees(operation.payload);
    const QString racine = QStringLiteral("boutiques/") + operation.boutiqueId + QLatin1Char('/') +
                           collection + QLatin1Char('/');
    const EntetesRest entetes = IdentifiantsRejeu::entetes(operation.idOperation, QStringLiteral("creation"));
    // A predefined id was drawn on the device: the rows and documents that name it stay valid.
    if (operation.payload.valeur(QStringLiteral("utilise_id_predefini")).versBooleen()) {
        co_await EcrituresRejeu::validerCreation(uneEcriture(racine + idLocal, champs, Condition::Inexistant),
                                                 entetes);
        co_return;
    }
    // Derived rather than drawn at random: a resend after a lost reply aims at the same path
    // instead of making a second document.
    const QString id = IdentifiantsRejeu::idDocumentDerive(operation.idOperation);
    co_await EcrituresRejeu::validerCreation(uneEcriture(racine + id, champs, Condition::Inexistant),
                                             entetes);
    // Comes last, because a commit that throws must leave the temporary row in the cache.
    co_await supprimerLigneTemporaire(database, collection, idLocal);
}

QCoro::Task<IssueModification> rejouerModification(OperationRejouee operation)
{
    const QString collection =
        IdentifiantsRejeu::segmentChemin(operation.payload, QStringLiteral("collection_cible"));
    const QString documentId =
        IdentifiantsRejeu::segmentChemin(operation.payload, QStringLiteral("document_id"));
    const Carte champs = donnees(operation.payload);
    const QString chemin = QStringLiteral("boutiques/") + operation.boutiqueId + QLatin1Char('/') +
                           collection + QLatin1Char('/') + documentId;
    const Valeur connu = operation.payload.valeur(QStringLiteral("modif_timestamp_connu"));

    const std::optional<Carte> serveur = co_await FirestoreRestLectureService::lireDocument(chemin);
    // A missing document, or an operation that carries no known time, skips the comparison and
    // goes straight to the write, whose condition requires an existing document.
    if (serveur && !connu.estNul()) {
        const Valeur reel = serveur->valeur(modifTimestamp);
        // The known time is parsed only when the server holds a timestamp to compare it with, so
        // an unreadable text cannot fail an operation that needs no comparison.
        const Horodatage attendu = reel.estHorodatage() ? heureConnue(connu) : Horodatage();
        // Both sides are cut to microseconds: 0.123456789 s and 0.123456 s count as equal, where
        // an exact comparison would see a conflict.
        if (reel.estHorodatage() &&
            reel.versHorodatage().tronqueMicrosecondes() != attendu.tronqueMicrosecondes()) {
            // An earlier send that landed has itself moved the modification time, so the fields
            // are compared before a conflict is declared.
            if (ConflitSync::dejaAppliquee(*serveur, champs))
                co_return IssueModification::Ecrite;
            co_await ConflitSync::enregistrerConflit(operation, collection, documentId, *serveur, champs,
                                                     attendu, reel.versHorodatage());
            co_return IssueModification::Conflit;
        }
    }
    co_await FirestoreRestCommitService::valider(
        uneEcriture(chemin, champs, Condition::Existant),
        IdentifiantsRejeu::entetes(operation.idOperation, QStringLiteral("modification")));
    co_return IssueModification::Ecrite;
}

} // namespace RejeuDocuments
