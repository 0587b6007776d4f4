#pragma once

#include <optional>

#include <QString>

#include "platform/values/horodatage.h"
#include "platform/values/nombre.h"

// Whether an expense counts in a period and what it contributes there (0 when it does not).
struct AppResultatChargeApplicable {
    bool applicable = false;
    Nombre montant = Nombre(0);

    bool operator==(const AppResultatChargeApplicable&) const = default;
};

// Over the backend's timestamps, compared to the microsecond, bounds included. A one-off expense
// ("ponctuelle") counts once when it starts within the period; a daily one ("journaliere") counts its
// amount for each day of the overlap (whole days by 24-hour truncation, plus one); any other frequency
// counts once when its span meets the period. The amount is kept integer or real as stored.
AppResultatChargeApplicable chargeApplicablePourPeriode(const QString& frequence,
                                                        const Nombre& montant,
                                                        const Horodatage& dateDebut,
                                                        const std::optional<Horodatage>& dateFin,
                                                        const Horodatage& debut,
                                                        const Horodatage& fin);
