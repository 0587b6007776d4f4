#include "app/core/utils/money/motifs_tresorerie.h"

const QList<std::pair<QString, QString>>& comptesTresorerie()
{
    static const QList<std::pair<QString, QString>> comptes{
        {QStringLiteral("caisse"), QStringLiteral("Caisse")},
        {QStringLiteral("bancaire"), QStringLiteral("Compte bancaire")},
        {QStringLiteral("administration"), QStringLiteral("Administration")},
    };
    return comptes;
}

QString libelleCompteTresorerie(const QString& compte)
{
    for (const auto& [cle, libelle] : comptesTresorerie()) {
        if (cle == compte)
            return libelle;
    }
    return compte;
}

std::optional<QString> libelleMotifTresorerie(const std::optional<QString>& motif)
{
    if (!motif || motif->isEmpty())
        return std::nullopt;
    if (*motif == QLatin1String("tva_reversee"))
        return QStringLiteral("TVA reversée à l'État");
    return motif;
}

bool motifTvaReverseePossible(bool tva,
                              const QString& destination,
                              const QString& source,
                              const QString& type)
{
    return tva && type == QLatin1String("sortie") &&
           (source == QLatin1String("caisse") || source == QLatin1String("bancaire")) &&
           destination == QLatin1String("administration");
}
