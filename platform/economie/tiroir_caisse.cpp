/*
 * Folds the movements over the opening float, converting each amount to minor units before it is
 * added or subtracted. A float of 500 with a sale of 200 and a direct refund of 50 gives 650.
 */
#include "platform/economie/tiroir_caisse.h"

MontantMineur especesAttendues(Nombre fondOuverture, const QList<MouvementEspeces>& mouvements, int decimales)
{
    MontantMineur attendu(fondOuverture, decimales);
    for (const MouvementEspeces& m : mouvements) {
        if (m.type == QLatin1String("encaissement_vente") || m.type == QLatin1String("entree_tresorerie"))
            attendu += MontantMineur(m.montant, decimales);
        else if (m.type == QLatin1String("remboursement_direct") ||
                 m.type == QLatin1String("sortie_tresorerie"))
            attendu -= MontantMineur(m.montant, decimales);
    }
    return attendu;
}
