/*
 * Computes the first and last day of a month, quarter or year at an offset from a given date, and
 * labels the period types. Months and quarters are counted as one running index, so an offset
 * carries across years without special cases.
 */
#include "app/domain/finance/periode_objectif.h"

namespace
{

// Floor division and its 0..n-1 remainder, for offsets before the current period.
int divisionEntiere(int a, int n)
{
    return a >= 0 ? a / n : -((-a + n - 1) / n);
}

// mois may fall outside 1 to 12: month 0 of 2025 gives index 24299, hence December 2024.
PeriodeObjectif moisDepuis(int annee, int mois, int nombreDeMois)
{
    const int index = annee * 12 + (mois - 1);
    const QDate debut(divisionEntiere(index, 12), index - divisionEntiere(index, 12) * 12 + 1, 1);
    return {debut, debut.addMonths(nombreDeMois).addDays(-1)};
}

} // namespace

PeriodeObjectif periodeObjectif(const QString& type, const QDate& aujourdhui, int decalage)
{
    if (type == QLatin1String("annuel"))
        return {QDate(aujourdhui.year() + decalage, 1, 1), QDate(aujourdhui.year() + decalage, 12, 31)};
    if (type == QLatin1String("trimestriel")) {
        // February 2025 with decalage -1: 8100 - 1 = 8099, so year 2024, remainder 3, and October
        // to December 2024.
        const int trimestre = aujourdhui.year() * 4 + (aujourdhui.month() - 1) / 3 + decalage;
        const int annee = divisionEntiere(trimestre, 4);
        return moisDepuis(annee, (trimestre - annee * 4) * 3 + 1, 3);
    }
    return moisDepuis(aujourdhui.year(), aujourdhui.month() + decalage, 1);
}

const QList<std::pair<QString, QString>>& typesPeriodeObjectif()
{
    static const QList<std::pair<QString, QString>> types{
        {QStringLiteral("mensuel"), QStringLiteral("Mensuel")},
        {QStringLiteral("trimestriel"), QStringLiteral("Trimestriel")},
        {QStringLiteral("annuel"), QStringLiteral("Annuel")},
    };
    return types;
}

QString libelleTypePeriode(const QString& type)
{
    for (const auto& [valeur, libelle] : typesPeriodeObjectif())
        if (valeur == type)
            return libelle;
    return type;
}
