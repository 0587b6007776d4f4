/*
 * Sends each document write down one of two paths chosen by the connection flag. Online, the data
 * goes straight to the backend with a server-set modification time; offline, the caller's writer
 * fills the cache row and the same data is then queued as JSON text. Names that end up in a path
 * pass their segment check before the branch, so both paths are held to the same rule. The flag is
 * read once per call: an online write that fails raises its error and is not queued instead.
 */
#include "app/data/repositories/offline_aware_write_service.h"

#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/repositories/segment_chemin.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/valeurs/date_iso_locale.h"
#include "platform/cloud/base_documents.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/json_texte.h"

namespace
{
// Both values are substituted in one pass, so a "%2" inside boutiqueId would stay as text. Shop
// "b1" with collection "clients" gives boutiques/b1/clients.
RefCollection collectionBoutique(const QString& boutiqueId, const QString& collection)
{
    return RefCollection(QStringLiteral("boutiques/%1/%2").arg(boutiqueId, collection));
}

// Used on the online path only. The queued payload is JSON text and carries the plain data without
// this server-time marker.
Carte avecHeureServeur(Carte donnees)
{
    donnees.inserer(QStringLiteral("modif_timestamp"), Sentinelle::heureServeur());
    return donnees;
}

// The strings and the payload are taken by value because a coroutine can outlive the caller's
// temporaries; the container is a reference and must stay alive until the task ends.
QCoro::Task<> mettreEnFile(Conteneur& conteneur, QString boutiqueId, Carte payload, QString type)
{
    // Holding the shared pointer in the coroutine keeps the database alive while the insertion is
    // suspended.
    const std::shared_ptr<AppDatabase> database = conteneur.lire(appDatabaseProvider);
    const QString texte = QString::fromUtf8(versJsonTexte(Valeur(std::move(payload))));
    QCoro::Task<qint64> ajout = database->operationsEnAttenteDao().ajouterOperation(
        AppareilIdService::identifiantOuInconnu(), boutiqueId, texte, type);
    co_await std::move(ajout);
}
} // namespace

// The clock reference is bound once here, so the clock object must live as long as the service.
OfflineAwareWriteService::OfflineAwareWriteService(Conteneur& conteneur)
    : m_conteneur(conteneur)
    , m_horloge(*conteneur.lire(horlogeProvider))
{
}

bool OfflineAwareWriteService::estEnLigne() const
{
    return m_conteneur.lire(estEnLigneProvider);
}

QString OfflineAwareWriteService::idTemporaire() const
{
    // Identifier "a1b2c3d4e5" at 1700000000000 ms gives "LOCAL-a1b2c3d4-1700000000000". An
    // identifier shorter than 8 characters is used whole.
    return QStringLiteral("LOCAL-") + AppareilIdService::identifiantOuInconnu().left(8) + QLatin1Char('-') +
           QString::number(m_horloge.maintenant().millisecondes());
}

QCoro::Task<QString> OfflineAwareWriteService::creer(QString boutiqueId,
                                                     QString collection,
                                                     Carte donnees,
                                                     EcritureLocale ecritureLocale,
                                                     std::optional<QString> idPredefini)
{
    exigerSegmentChemin(collection, QStringLiteral("collection_cible"));
    if (idPredefini)
        exigerSegmentChemin(*idPredefini, QStringLiteral("id_local_temporaire"));
    if (estEnLigne()) {
        BaseDocuments& documents = *m_conteneur.lire(firestoreProvider);
        const RefCollection cible = collectionBoutique(boutiqueId, collection);
        // Without a predefined id the backend names the document, so the id is known only once the
        // write has completed. With one, the write targets that exact document.
        if (!idPredefini) {
            QCoro::Task<RefDocument> ajout = documents.ajouter(cible, avecHeureServeur(std::move(donnees)));
            const RefDocument ajoute = co_await std::move(ajout);
            co_return ajoute.id();
        }
        QCoro::Task<> ecriture =
            documents.definir(cible.document(*idPredefini), avecHeureServeur(std::move(donnees)));
        co_await std::move(ecriture);
        co_return *idPredefini;
    }
    const QString id = idPredefini.value_or(idTemporaire());
    // The writer receives donnees by reference and must finish before the map is moved into the
    // payload, or its changes would be missing from the queue. If it throws, nothing is queued.
    QCoro::Task<> ecritureCache = ecritureLocale(id, donnees);
    co_await std::move(ecritureCache);
    Carte payload;
    payload.inserer(QStringLiteral("collection_cible"), collection);
    payload.inserer(QStringLiteral("operation"), QStringLiteral("creation"));
    payload.inserer(QStringLiteral("id_local_temporaire"), id);
    // id_local_temporaire holds the id in both cases, so this flag is what tells a caller's id
    // from a generated one.
    payload.inserer(QStringLiteral("utilise_id_predefini"), idPredefini.has_value());
    payload.inserer(QStringLiteral("donnees"), std::move(donnees));
    QCoro::Task<> file =
        mettreEnFile(m_conteneur, boutiqueId, std::move(payload), TypeOperationEnAttente::creationDocument);
    co_await std::move(file);
    co_return id;
}

QCoro::Task<> OfflineAwareWriteService::modifier(QString boutiqueId,
                                                 QString collection,
                                                 QString documentId,
                                                 Carte donnees,
                                                 EcritureLocale ecritureLocale,
                                                 std::optional<Horodatage> modifTimestampConnu)
{
    exigerSegmentChemin(collection, QStringLiteral("collection_cible"));
    exigerSegmentChemin(documentId, QStringLiteral("document_id"));
    if (estEnLigne()) {
        BaseDocuments& documents = *m_conteneur.lire(firestoreProvider);
        QCoro::Task<> ecriture =
            documents.mettreAJour(collectionBoutique(boutiqueId, collection).document(documentId),
                                  avecHeureServeur(std::move(donnees)));
        co_await std::move(ecriture);
        co_return;
    }
    // Same order as in creer: cache row first, then the queue, with donnees moved only after the
    // writer is done with it.
    QCoro::Task<> ecritureCache = ecritureLocale(documentId, donnees);
    co_await std::move(ecritureCache);
    Carte payload;
    payload.inserer(QStringLiteral("collection_cible"), collection);
    payload.inserer(QStringLiteral("operation"), QStringLiteral("modification"));
    payload.inserer(QStringLiteral("document_id"), documentId);
    payload.inserer(QStringLiteral("donnees"), std::move(donnees));
    // With no known time the key is still present and holds an empty value, so the payload has the
    // same keys either way.
    payload.inserer(QStringLiteral("modif_timestamp_connu"),
                    modifTimestampConnu ? Valeur(texteIsoLocal(*modifTimestampConnu)) : Valeur());
    QCoro::Task<> file = mettreEnFile(m_conteneur, boutiqueId, std::move(payload),
                                      TypeOperationEnAttente::modificationDocument);
    co_await std::move(file);
}
