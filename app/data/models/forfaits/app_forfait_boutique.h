#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "platform/values/horodatage.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// The plan fields and the credit balance of a shop document (boutiques/{id}). A present field of the
// wrong kind fails the reading (ErreurValeur).
struct AppForfaitBoutique {
    std::optional<QString> forfaitId; // none when absent or null
    std::optional<Horodatage> forfaitExpireLe;
    bool renouvellementAuto = false;
    std::optional<QString> forfaitSuivantId; // the forfait_id of forfait_suivant, when it is there
    Nombre soldeCreditsTalvoEnc;             // 0 when absent
    QList<Carte> addonsActifs;               // the elements exactly as stored

    static AppForfaitBoutique depuisFirestore(const Carte& donnees);
    // The end lies before now; a plan without end never expires.
    bool estExpire(const Horodatage& maintenant) const;
};
