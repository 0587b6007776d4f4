/*
 * Builds an AppBonCommandeClient from its stored document, reading its own fields here and leaving
 * lines, totals and notes to the inherited lireContenu.
 */
#include "app/data/models/ventes/app_bon_commande_client.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/valeur.h"

AppBonCommandeClient AppBonCommandeClient::depuisFirestore(const QString& id, const Carte& d)
{
    const QString quoi = QStringLiteral("Bon de commande client");
    AppBonCommandeClient bc;
    bc.id = id;
    bc.numeroBcClient = lireTexte(d, QStringLiteral("numero_bc_client"), {}, quoi);
    bc.clientId = lireTexte(d, QStringLiteral("client_id"), {}, quoi);
    lireTexteOptionnel(d, QStringLiteral("devis_id_origine"), quoi);
    bc.statut = lireTexte(d, QStringLiteral("statut"), bc.statut, quoi);
    bc.dateCreation = lireDateLocaleOptionnelle(d, QStringLiteral("date_creation"), quoi);
    // Fills the inherited members of this fresh object. The label goes along so that the shared
    // reader works under this document's name.
    bc.lireContenu(d, quoi);
    lireTexteOptionnel(d, QStringLiteral("pdf_url"), quoi);
    // Feeds estConvertible: once an id is present, a "confirme" order can no longer be converted.
    bc.convertiEnVenteId = lireTexteOptionnel(d, QStringLiteral("converti_en_vente_id"), quoi);
    bc.signatureUrl = lireTexteOptionnel(d, QStringLiteral("signature_url"), quoi);
    bc.signatureDate = lireDateLocaleOptionnelle(d, QStringLiteral("signature_date"), quoi);
    bc.auteurId = lireTexteOptionnel(d, QStringLiteral("auteur_id"), quoi);
    return bc;
}
