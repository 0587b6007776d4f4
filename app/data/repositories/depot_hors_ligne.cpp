/*
 * Shared writing steps for repositories whose records can be written offline. Creations and
 * modifications get the author's fields, then go to the offline-aware writer with a callback
 * leading to the derived class's ecrireLocal. Status changes take another path, straight to the
 * backend.
 */
#include "app/data/repositories/depot_hors_ligne.h"

#include "app/data/local/connexion/app_database.h"
#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/offline_aware_write_service.h"
#include "platform/values/valeur.h"

DepotHorsLigne::DepotHorsLigne(BaseDocuments& documents,
                               std::shared_ptr<OfflineAwareWriteService> ecriture,
                               std::shared_ptr<AppDatabase> database,
                               const Horloge& horloge)
    : m_documents(documents)
    , m_ecriture(std::move(ecriture))
    , m_database(std::move(database))
    , m_horloge(horloge)
{
}

DepotHorsLigne::~DepotHorsLigne() = default;

QString DepotHorsLigne::chemin(const QString& collection, const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/%2").arg(boutiqueId, collection);
}

QCoro::Task<QString> DepotHorsLigne::creerHorsLigne(const QString& collection,
                                                    const QString& boutiqueId,
                                                    Carte donnees,
                                                    const QString& auteurUid,
                                                    std::optional<QString> idPredefini)
{
    // Added before the map is moved into the writer, so the author's fields are part of the data
    // it receives.
    ajouterAuteur(donnees, auteurUid);
    return m_ecriture->creer(boutiqueId, collection, std::move(donnees), ecritureLocale(boutiqueId, false),
                             std::move(idPredefini));
}

QCoro::Task<> DepotHorsLigne::modifierHorsLigne(const QString& collection,
                                                const QString& boutiqueId,
                                                const QString& id,
                                                Carte donnees,
                                                const QString& auteurUid,
                                                std::optional<Horodatage> modifTimestampConnu)
{
    // Only the author's fields are added here, not modif_timestamp; the known timestamp travels
    // beside the data as its own argument.
    ajouterAuteur(donnees, auteurUid);
    return m_ecriture->modifier(boutiqueId, collection, id, std::move(donnees),
                                ecritureLocale(boutiqueId, true), std::move(modifTimestampConnu));
}

// This path does not go through the writer or call ecrireLocal, so it leaves the cached row as it
// was.
QCoro::Task<> DepotHorsLigne::ecrireStatut(const QString& collection,
                                           const QString& boutiqueId,
                                           const QString& id,
                                           QString statut,
                                           QString auteurUid)
{
    return ecrireStatutDans(m_documents, chemin(collection, boutiqueId), id, std::move(statut),
                            std::move(auteurUid));
}

// The flag is fixed when the callback is built: false from creerHorsLigne, true from
// modifierHorsLigne. It lets one ecrireLocal tell a new record from a modification's fields.
std::function<QCoro::Task<>(const QString& id, Carte& donnees)>
DepotHorsLigne::ecritureLocale(const QString& boutiqueId, bool modification)
{
    // The shop id is captured by copy because the caller's reference may be gone when the writer
    // runs this; the repository itself is captured by pointer and must still be alive.
    return [this, boutiqueId, modification](const QString& id, Carte& champs) {
        return ecrireLocal(boutiqueId, id, champs, modification);
    };
}
