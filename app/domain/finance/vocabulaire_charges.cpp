/*
 * Supplies the code and label pairs for expense frequencies and payment modes, and turns a stored
 * code into its label. The two tables are static, built on the first call and returned by
 * reference. The label functions search those same tables, so a pair added there reaches both the
 * list and the lookup.
 */
#include "app/domain/finance/vocabulaire_charges.h"

namespace
{
// Compares codes exactly, case included, and scans in order, so the first match wins.
QString libelle(const QList<std::pair<QString, QString>>& table, const QString& valeur)
{
    for (const auto& [v, l] : table) {
        if (v == valeur)
            return l;
    }
    return valeur;
}
} // namespace

const QList<std::pair<QString, QString>>& frequencesCharge()
{
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("ponctuelle"), QStringLiteral("Ponctuelle")},
        {QStringLiteral("journaliere"), QStringLiteral("Journalière")},
        {QStringLiteral("mensuelle"), QStringLiteral("Mensuelle")},
        {QStringLiteral("trimestrielle"), QStringLiteral("Trimestrielle")},
        {QStringLiteral("annuelle"), QStringLiteral("Annuelle")},
    };
    return table;
}

const QList<std::pair<QString, QString>>& modesPaiementCharge()
{
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("liquide_caisse"), QStringLiteral("Liquide de caisse")},
        {QStringLiteral("virement_bancaire"), QStringLiteral("Virement bancaire")},
        {QStringLiteral("administration"), QStringLiteral("Administration")},
    };
    return table;
}

QString libelleFrequenceCharge(const QString& frequence)
{
    return libelle(frequencesCharge(), frequence);
}

QString libelleModePaiementCharge(const QString& mode)
{
    return libelle(modesPaiementCharge(), mode);
}
