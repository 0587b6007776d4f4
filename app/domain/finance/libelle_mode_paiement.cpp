/*
 * Maps stored payment mode codes to labels through a static hash built on the first call. The code
 * itself is the lookup's default, and matching is exact, case included.
 */
#include "app/domain/finance/libelle_mode_paiement.h"

#include <QHash>

QString libelleModePaiement(const QString& mode)
{
    static const QHash<QString, QString> libelles{
        {QStringLiteral("especes"), QStringLiteral("Espèces")},
        {QStringLiteral("mobile_money"), QStringLiteral("Mobile Money")},
        {QStringLiteral("virement"), QStringLiteral("Virement")},
        {QStringLiteral("cheque"), QStringLiteral("Chèque")},
        {QStringLiteral("cb"), QStringLiteral("Carte bancaire")},
        {QStringLiteral("avoir"), QStringLiteral("Avoir")},
    };
    return libelles.value(mode, mode);
}
