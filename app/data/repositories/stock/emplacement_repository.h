#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/local/tables/emplacements_table.h"
#include "app/data/models/stock/app_emplacement.h"
#include "app/data/repositories/depot_hors_ligne.h"
#include "platform/state/flux.h"
#include "platform/values/nombre.h"

class Carte;

// The only writer of boutiques/{boutiqueId}/emplacements. Creations and modifications go through the
// offline-aware writer (offline: the cache row and a pending operation); status changes are direct
// updates. Every operation takes the shop id.
class EmplacementRepository final : private DepotHorsLigne
{
public:
    using DepotHorsLigne::DepotHorsLigne;

    // An active location, not the default one, coded "EMP-" and the clock in milliseconds; empty
    // optional levels and capacity are written as null.
    QCoro::Task<> creerEmplacement(QString auteurUid,
                                   QString boutiqueId,
                                   QString locationNum,
                                   QString site,
                                   QString warehouse,
                                   std::optional<QString> bay = std::nullopt,
                                   std::optional<QString> row = std::nullopt,
                                   std::optional<QString> tier = std::nullopt,
                                   std::optional<QString> bin = std::nullopt,
                                   std::optional<Nombre> capaciteMax = std::nullopt);
    // The levels and the capacity; the code, the default flag and the status are left as they are.
    QCoro::Task<> modifierEmplacement(QString auteurUid,
                                      QString boutiqueId,
                                      QString emplacementId,
                                      QString site,
                                      QString warehouse,
                                      QString locationNum,
                                      std::optional<QString> bay,
                                      std::optional<QString> row,
                                      std::optional<QString> tier,
                                      std::optional<QString> bin,
                                      std::optional<Nombre> capaciteMax,
                                      std::optional<Horodatage> modifTimestampConnu);
    QCoro::Task<> desactiverEmplacement(QString auteurUid, QString boutiqueId, QString emplacementId);
    QCoro::Task<> reactiverEmplacement(QString auteurUid, QString boutiqueId, QString emplacementId);

    // From the backend: one list per snapshot of the whole collection, all statuses; an unreadable
    // document is logged and left out.
    Flux<QList<AppEmplacement>> ecouterEmplacements(const QString& boutiqueId) const;
    // From the cache, unsorted; works offline.
    Flux<QList<EmplacementsTableData>> ecouterEmplacementsAdaptatif(const QString& boutiqueId) const;

private:
    QCoro::Task<> ecrireLocal(QString boutiqueId, QString id, Carte donnees, bool modification) override;
};
