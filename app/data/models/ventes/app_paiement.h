#pragma once

#include <optional>

#include <QString>

#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

class Horodatage;

// A payment entered at the till. mode: especes, mobile_money, virement, cheque, cb or avoir.
struct AppPaiement {
    QString mode;
    Nombre montant;
    std::optional<QString> reference;

    // The payment map: mode, montant, date, reference (null when none).
    Carte versFirestore(const Horodatage& date) const;
};
