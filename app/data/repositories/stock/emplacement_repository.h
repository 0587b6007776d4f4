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

// A location's levels and capacity as its form edits them; an absent optional one is written as null.
struct SaisieEmplacement {
    QString site, warehouse, locationNum;
    std::optional<QString> bay, row, tier, bin;
    std::optional<Nombre> capaciteMax;
};

// The only writer of boutiques/{boutiqueId}/emplacements. Creations and modifications go through the
// offline-aware writer (offline: the cache row and a pending operation); status changes are direct
// updates. Every operation takes the shop id.
class EmplacementRepository final : private DepotHorsLigne
{
public:
    using DepotHorsLigne::DepotHorsLigne;

    // An active location, not the default one, coded "EMP-" and the clock in milliseconds.
    QCoro::Task<> creerEmplacement(QString auteurUid, QString boutiqueId, SaisieEmplacement saisie);
    // The levels and the capacity; the code, the default flag and the status are left as they are.
    QCoro::Task<> modifierEmplacement(QString auteurUid,
                                      QString boutiqueId,
                                      QString emplacementId,
                                      SaisieEmplacement saisie,
                                      std::optional<Horodatage> modifTimestampConnu);
    QCoro::Task<> desactiverEmplacement(QString auteurUid, QString boutiqueId, QString id);
    QCoro::Task<> reactiverEmplacement(QString auteurUid, QString boutiqueId, QString id);

    // From the backend: one list per snapshot of the whole collection, all statuses; an unreadable
    // document is logged and left out.
    Flux<QList<AppEmplacement>> ecouterEmplacements(const QString& boutiqueId) const;
    // From the cache, unsorted; works offline.
    Flux<QList<EmplacementsTableData>> ecouterEmplacementsAdaptatif(const QString& boutiqueId) const;

private:
    QCoro::Task<> ecrireLocal(QString boutiqueId, QString id, Carte donnees, bool modification) override;
};
