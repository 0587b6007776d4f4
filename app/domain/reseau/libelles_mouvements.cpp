/*
 * Turns the movement types of a network wallet, of network credit and of a shop wallet into French
 * labels. Each function stands alone and falls back to the type it was given, so an unlisted type
 * still shows as text.
 */
#include "app/domain/reseau/libelles_mouvements.h"

#include <QHash>

// "retrait" gives "Retrait"; "Retrait" is not a key, as matching is case-sensitive, and comes back
// unchanged.
QString libelleTypeMouvementWallet(const QString& type)
{
    // Built once, on the first call, then only read.
    static const QHash<QString, QString> libelles = {
        {QStringLiteral("commission_creation"), QStringLiteral("Commission création boutique")},
        {QStringLiteral("commission_recharge"), QStringLiteral("Commission recharge")},
        {QStringLiteral("bonus_supra_admin"), QStringLiteral("Bonus")},
        {QStringLiteral("conversion_credits"), QStringLiteral("Conversion en crédits")},
        {QStringLiteral("retrait"), QStringLiteral("Retrait")},
        {QStringLiteral("ajustement"), QStringLiteral("Ajustement")},
        {QStringLiteral("transfert_boutique"), QStringLiteral("Transfert vers une boutique")},
        {QStringLiteral("transfert_sortant"), QStringLiteral("Transfert envoyé")},
        {QStringLiteral("transfert_entrant"), QStringLiteral("Transfert reçu")},
        {QStringLiteral("prelevement_dette"), QStringLiteral("Prélèvement pour rembourser une dette")},
    };
    // The second argument is the default for a missing key.
    return libelles.value(type, type);
}

QString libelleTypeMouvementCredit(const QString& type)
{
    if (type == QLatin1String("recharge_en_dette"))
        return QStringLiteral("Crédit reçu en dette");
    return type;
}

QString libelleTypeMouvementWalletBoutique(const QString& type)
{
    // Kept apart from the network table: "commission_parrainage_boutique" is listed only here.
    static const QHash<QString, QString> libelles = {
        {QStringLiteral("bonus_supra_admin"), QStringLiteral("Bonus")},
        {QStringLiteral("commission_parrainage_boutique"), QStringLiteral("Commission de parrainage")},
        {QStringLiteral("retrait"), QStringLiteral("Retrait")},
        {QStringLiteral("ajustement"), QStringLiteral("Ajustement")},
    };
    return libelles.value(type, type);
}
