#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/local/tables/fournisseurs_table.h"
#include "app/data/models/app_fournisseur.h"
#include "platform/state/flux.h"

class AppDatabase;
class BaseDocuments;
class Carte;
class OfflineAwareWriteService;

// The only way the application lists, creates, modifies, deactivates and reactivates the suppliers of
// boutiques/{boutiqueId}/fournisseurs. Creations and modifications go through the offline-aware
// writer; status changes are direct updates. Every operation takes the shop id.
class FournisseurRepository final
{
public:
    FournisseurRepository(BaseDocuments& documents,
                          std::shared_ptr<OfflineAwareWriteService> ecriture,
                          std::shared_ptr<AppDatabase> database);

    // From the backend: one list per snapshot of the whole collection, unfiltered and unsorted; an
    // unreadable document is logged and left out.
    Flux<QList<AppFournisseur>> ecouterFournisseurs(const QString& boutiqueId) const;
    // From the cache, unsorted; works offline.
    Flux<QList<FournisseursTableData>> ecouterFournisseursAdaptatif(const QString& boutiqueId) const;

    // An active supplier without debt; the optional texts are written as null when absent.
    QCoro::Task<> creerFournisseur(QString auteurUid,
                                   QString boutiqueId,
                                   QString raisonSociale,
                                   std::optional<QString> contact = std::nullopt,
                                   std::optional<QString> telephone = std::nullopt,
                                   std::optional<QString> email = std::nullopt,
                                   std::optional<QString> pays = std::nullopt,
                                   std::optional<QString> devise = std::nullopt,
                                   std::optional<QString> conditionsPaiement = std::nullopt);
    // The seven texts; never the status nor the balance.
    QCoro::Task<> modifierFournisseur(QString auteurUid,
                                      QString boutiqueId,
                                      QString fournisseurId,
                                      std::optional<Horodatage> modifTimestampConnu,
                                      QString raisonSociale,
                                      std::optional<QString> contact,
                                      std::optional<QString> telephone,
                                      std::optional<QString> email,
                                      std::optional<QString> pays,
                                      std::optional<QString> devise,
                                      std::optional<QString> conditionsPaiement);
    QCoro::Task<> desactiverFournisseur(QString auteurUid, QString boutiqueId, QString fournisseurId);
    QCoro::Task<> reactiverFournisseur(QString auteurUid, QString boutiqueId, QString fournisseurId);

private:
    QCoro::Task<> ecrireLocal(QString boutiqueId, QString id, Carte donnees);

    BaseDocuments& m_documents;
    std::shared_ptr<OfflineAwareWriteService> m_ecriture;
    std::shared_ptr<AppDatabase> m_database;
};
