#include "app/core/repositories/objectif_repository.h"

namespace
{

// Whole days of 24 hours, truncated toward zero.
qint64 joursEntiers(const QDateTime& de, const QDateTime& a)
{
    return de.msecsTo(a) / (24LL * 3600 * 1000);
}

} // namespace

AppProgressionObjectif ObjectifRepository::calculerProgression(const QDateTime& debut,
                                                               const QDateTime& fin,
                                                               Nombre objectif,
                                                               Nombre realise,
                                                               const QDateTime& maintenant)
{
    const QDateTime reference = maintenant < fin ? maintenant : fin;
    const qint64 ecoules = joursEntiers(debut, reference);
    const qint64 total = joursEntiers(debut, fin);
    AppProgressionObjectif p;
    p.objectif = objectif;
    p.realise = realise;
    p.prevision = ecoules + 1 <= 0 ? Nombre(0) : Nombre(realise / Nombre(ecoules + 1) * double(total + 1));
    if (objectif > Nombre(0))
        p.pourcentage = realise / objectif * 100;
    else
        p.pourcentage = realise > Nombre(0) ? 100 : 0;
    if (p.prevision > objectif)
        p.statut = QStringLiteral("depasse");
    else if (p.prevision == objectif)
        p.statut = QStringLiteral("atteint");
    else
        p.statut = QStringLiteral("manque");
    return p;
}
