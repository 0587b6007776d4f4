/*
 * Builds purchase orders from two sources: a stored document, or the payload of an operation still
 * in the offline queue. Both paths start from a fresh object and share one reader for the common
 * fields; each then fills the id, number, status and date in its own way.
 */
#include "app/data/models/achats/app_bon_commande.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/system/horloge.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{
const QString quoiBonCommande = QStringLiteral("Bon de commande");

// The fields that a document and a queued payload share.
void lireContenu(AppBonCommande& bc, const Carte& donnees)
{
    bc.numeroBcProvisoire =
        lireTexteOptionnel(donnees, QStringLiteral("numero_bc_provisoire"), quoiBonCommande);
    bc.fournisseurId = lireTexte(donnees, QStringLiteral("fournisseur_id"), {}, quoiBonCommande);
    // Lines are appended in stored order, so bc has to arrive with an empty list, as it does from
    // both callers.
    for (const Carte& ligne : lireListeCartes(donnees, QStringLiteral("lignes"), quoiBonCommande))
        bc.lignes.append(AppLigneBonCommande::depuisFirestore(ligne));
    // Taken as stored; it is not recomputed from the lines.
    bc.totalEnc = lireNombre(donnees, QStringLiteral("total_enc"), Nombre(0), quoiBonCommande);
    bc.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoiBonCommande);
    bc.auteurId = lireTexteOptionnel(donnees, QStringLiteral("auteur_id"), quoiBonCommande);
}
} // namespace

AppBonCommande AppBonCommande::depuisFirestore(const QString& id, const Carte& donnees)
{
    AppBonCommande bc;
    bc.id = id;
    bc.numeroBc = lireTexte(donnees, QStringLiteral("numero_bc"), {}, quoiBonCommande);
    bc.statut = lireTexte(donnees, QStringLiteral("statut"), brouillon, quoiBonCommande);
    lireContenu(bc, donnees);
    if (const auto date = lireHorodatageOptionnel(donnees, QStringLiteral("date_creation"), quoiBonCommande))
        bc.dateCreation = date->versQDateTimeLocale();
    return bc;
}

AppBonCommande
AppBonCommande::depuisPayloadEnAttente(qint64 idLigne, const Carte& payload, const Horloge& horloge)
{
    AppBonCommande bc;
    // The prefix marks an id made from the queue's row: row 12 gives "attente-12".
    bc.id = QStringLiteral("attente-") + QString::number(idLigne);
    // numero_bc and statut are not read from the payload, so the number stays empty and the status
    // stays at the struct's initial brouillon.
    lireContenu(bc, payload);
    bc.dateCreation = horloge.maintenantDateTime();
    bc.enAttente = true;
    return bc;
}

QString AppBonCommande::numeroAffiche() const
{
    if (!numeroBc.isEmpty())
        return numeroBc;
    return numeroBcProvisoire.value_or(QStringLiteral("—"));
}
