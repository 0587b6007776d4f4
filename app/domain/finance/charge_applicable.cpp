/*
 * Decides whether an expense counts in a period and for how much, working on raw microsecond
 * counts. The frequency picks one of three branches, and an empty result means not applicable with
 * a zero amount. The one-off branch ignores dateFin; in the others a missing one means no end.
 */
#include "app/domain/finance/charge_applicable.h"

#include <algorithm>

namespace
{
constexpr qint64 microsecondesParJour = qint64(24) * 3600 * 1000 * 1000;
}

AppResultatChargeApplicable chargeApplicablePourPeriode(const QString& frequence,
                                                        const Nombre& montant,
                                                        const Horodatage& dateDebut,
                                                        const std::optional<Horodatage>& dateFin,
                                                        const Horodatage& debut,
                                                        const Horodatage& fin)
{
    const qint64 depart = dateDebut.microsecondes();
    const qint64 periodeDebut = debut.microsecondes();
    const qint64 periodeFin = fin.microsecondes();
    if (frequence == QLatin1String("ponctuelle")) {
        if (depart < periodeDebut || depart > periodeFin)
            return {};
        return {true, montant};
    }
    if (frequence == QLatin1String("journaliere")) {
        const qint64 debutSpan = std::max(depart, periodeDebut);
        const qint64 finSpan = dateFin ? std::min(dateFin->microsecondes(), periodeFin) : periodeFin;
        if (debutSpan > finSpan)
            return {};
        // From day 1 at 00:00 to day 3 at 23:59 is 2 whole days, plus 1, so 3. An overlap under 24
        // hours counts 1, even across midnight.
        const qint64 jours = (finSpan - debutSpan) / microsecondesParJour + 1;
        if (montant.estEntier())
            return {true, Nombre(montant.versEntier() * jours)};
        return {true, Nombre(montant.versReel() * static_cast<double>(jours))};
    }
    if (depart > periodeFin || (dateFin && dateFin->microsecondes() < periodeDebut))
        return {};
    return {true, montant};
}
