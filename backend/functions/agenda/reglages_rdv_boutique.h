#pragma once

#include <optional>
#include <utility>

#include "platform/values/valeur.h"

class QDate;

// A shop's online-booking settings (config_rdv_en_ligne of boutiques/{id}) as the backend checks them,
// with the same defaults as the application: every flag true, 24 hours' cancellation delay, 09:00 to
// 18:00 every day.
struct ReglagesRdvBoutique {
    bool choixEmployeClient = true;
    bool visibiliteCreneaux = true;
    bool validationCreneauObligatoire = true;
    Valeur delaiAnnulationHeures = Valeur(qint64(24));

    static ReglagesRdvBoutique depuis(const Carte& boutique);
    double delaiAnnulationMs() const;
    // The opening and closing minutes of the day (local time), none when closed or unreadable.
    std::optional<std::pair<int, int>> heuresDu(const QDate& jour) const;

private:
    Carte m_horaires;
};
