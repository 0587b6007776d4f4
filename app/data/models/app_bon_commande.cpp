/*
 * Builds purchase orders from two sources: a stored document, or a payload still waiting in a
 * queue. Both go through lireContenu for the shared fields; each then sets its own identifier and
 * date, and numeroAffiche picks the number to show from what was filled.
 */
#include "app/data/models/app_bon_commande.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/system/horloge.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{
const QString quoi = QStringLiteral("Bon de commande");

// The fields that a document and a queued payload share.
void lireContenu(AppBonCommande& bc, const Carte& donnees)
{
    bc.numeroBcProvisoire = lireTexteOptionnel(donnees, QStringLiteral("numero_bc_provisoire"), quoi);
    bc.fournisseurId = lireTexte(donnees, QStringLiteral("fournisseur_id"), {}, quoi);
    // Lines are appended, so bc must come in with an empty list; a second call on the same order
    // would double them.
    for (const Carte& ligne : lireListeCartes(donnees, QStringLiteral("lignes"), quoi))
        bc.lignes.append(AppLigneBonCommande::depuisFirestore(ligne));
    bc.totalEnc = lireNombre(donnees, QStringLiteral("total_enc"), Nombre(0), quoi);
    bc.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    bc.auteurId = lireTexteOptionnel(donnees, QStringLiteral("auteur_id"), quoi);
}
} // namespace

AppBonCommande AppBonCommande::depuisFirestore(const QString& id, const Carte& donnees)
{
    AppBonCommande bc;
    bc.id = id;
    bc.numeroBc = lireTexte(donnees, QStringLiteral("numero_bc"), {}, quoi);
    bc.statut = lireTexte(donnees, QStringLiteral("statut"), brouillon, quoi);
    lireContenu(bc, donnees);
    if (const auto date = lireHorodatageOptionnel(donnees, QStringLiteral("date_creation"), quoi))
        bc.dateCreation = date->versQDateTimeLocale();
    return bc;
}

// Queue row 12 gives the id "attente-12". The final number and the status are not read from the
// payload, and the date is the moment of this call, so it changes from one reading to the next.
AppBonCommande
AppBonCommande::depuisPayloadEnAttente(qint64 idLigne, const Carte& payload, const Horloge& horloge)
{
    AppBonCommande bc;
    bc.id = QStringLiteral("attente-") + QString::number(idLigne);
    lireContenu(bc, payload);
    bc.dateCreation = horloge.maintenantDateTime();
    bc.enAttente = true;
    return bc;
}

// The final number wins, then the provisional one. The dash appears only when the provisional
// number is none; an empty one is shown as it is.
QString AppBonCommande::numeroAffiche() const
{
    if (!numeroBc.isEmpty())
        return numeroBc;
    return numeroBcProvisoire.value_or(QStringLiteral("—"));
}
