/*
 * Maps raw cash-session values to display colours, French labels and a direction flag, through
 * stateless functions that share nothing but fixed lookup tables.
 */
#include "app/presentation/screens/caisse/textes_session_caisse.h"

#include <QHash>

#include "app/domain/finance/montant_caisse.h"

QRgb couleurEcart(const std::optional<Nombre>& ecart, Nombre seuil)
{
    if (!ecart)
        return 0xFF111827;
    // Exact zero has to be tested before the limit, or a balanced till would come out amber.
    if (*ecart == Nombre(0))
        return 0xFF16A34A;
    // A threshold of 0 or below gives way to 500. With threshold 0, gaps of 500 and -500 are amber
    // and 501 is red; with threshold 200, 201 is already red.
    const Nombre limite = seuil > Nombre(0) ? seuil : Nombre(500);
    const Nombre absolu = *ecart < Nombre(0) ? -*ecart : *ecart;
    return absolu <= limite ? 0xFFF2B705 : 0xFFDC2626;
}

QString texteEcart(const std::optional<Nombre>& ecart)
{
    return QStringLiteral("Écart : ") + (ecart ? texteMontantEntier(*ecart) : QStringLiteral("—"));
}

QString libelleTypeMouvementSession(const QString& type)
{
    // Built on the first call, then reused by later ones.
    static const QHash<QString, QString> libelles{
        {QStringLiteral("encaissement_vente"), QStringLiteral("Encaissement vente")},
        {QStringLiteral("remboursement_direct"), QStringLiteral("Remboursement direct")},
        {QStringLiteral("entree_tresorerie"), QStringLiteral("Entrée de trésorerie")},
        {QStringLiteral("sortie_tresorerie"), QStringLiteral("Sortie de trésorerie")},
    };
    // The second argument is the fallback, so an unknown key shows as itself, not as blank.
    return libelles.value(type, type);
}

QString libelleModePaiementSession(const QString& mode)
{
    static const QHash<QString, QString> libelles{
        {QStringLiteral("especes"), QStringLiteral("Espèces")},
        {QStringLiteral("carte"), QStringLiteral("Carte")},
        {QStringLiteral("mobile_money"), QStringLiteral("Mobile Money")},
        {QStringLiteral("virement"), QStringLiteral("Virement")},
        {QStringLiteral("cheque"), QStringLiteral("Chèque")},
    };
    return libelles.value(mode, mode);
}

bool mouvementSortant(const QString& type)
{
    return type == QStringLiteral("remboursement_direct") || type == QStringLiteral("sortie_tresorerie");
}
