/*
 * Splits a report's days into day, week or month groups. periodesRapport picks the granularity
 * from the span, then walks the local days in order, extending the last group while the rank stays
 * the same and opening a new one otherwise. Groups at either end are therefore cut to the report's
 * bounds.
 */
#include "app/domain/finance/periodes_rapport_financier.h"

GranulariteRapport granulariteRapport(const QDateTime& debut, const QDateTime& fin)
{
    // The division drops the partial day: 31 days and 23 hours count as 31 and stay grouped by
    // day.
    const qint64 jours = debut.msecsTo(fin) / (24 * 3600 * 1000);
    if (jours <= 31)
        return GranulariteRapport::jour;
    if (jours <= 180)
        return GranulariteRapport::semaine;
    return GranulariteRapport::mois;
}

QString clePeriodeRapport(const QDate& jour, GranulariteRapport granularite)
{
    switch (granularite) {
    case GranulariteRapport::jour:
        return jour.toString(QStringLiteral("dd/MM/yyyy"));
    case GranulariteRapport::semaine:
        // 1 to 7 January give S0 and 8 January S1; the last index, S52, holds only one or two
        // days.
        return QStringLiteral("%1-S%2").arg(jour.year()).arg((jour.dayOfYear() - 1) / 7);
    case GranulariteRapport::mois:
        break;
    }
    return jour.toString(QStringLiteral("yyyy-MM"));
}

QList<PeriodeRapport> periodesRapport(const QDateTime& debut, const QDateTime& fin)
{
    const GranulariteRapport granularite = granulariteRapport(debut, fin);
    // The days of one period share its year and its index within the year, so its key is made once.
    const auto rang = [granularite](const QDate& jour) {
        switch (granularite) {
        case GranulariteRapport::jour:
            return jour.dayOfYear();
        case GranulariteRapport::semaine:
            return (jour.dayOfYear() - 1) / 7;
        case GranulariteRapport::mois:
            break;
        }
        return jour.month();
    };
    const QDate dernier = fin.toLocalTime().date();
    QList<PeriodeRapport> periodes;
    for (QDate jour = debut.toLocalTime().date(); jour <= dernier; jour = jour.addDays(1)) {
        // An invalid date stands for "no group yet", so the first day opens one.
        const QDate& precedent = periodes.isEmpty() ? QDate() : periodes.back().dernierJour;
        if (precedent.isValid() && precedent.year() == jour.year() && rang(precedent) == rang(jour))
            periodes.back().dernierJour = jour;
        else
            periodes.append({clePeriodeRapport(jour, granularite), jour, jour});
    }
    return periodes;
}
