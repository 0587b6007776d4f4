/*
 * Reads a client order and its lines from their stored maps. The order reader walks the document
 * field by field and passes each map of "lignes" to the line reader, which relies on the quote
 * line's reader for all its fields. Amounts are taken as stored; nothing is recomputed here.
 */
#include "app/core/models/app_bon_commande_client.h"

#include "app/domain/entities/lecture_champs.h"

AppLigneBonCommandeClient AppLigneBonCommandeClient::depuisFirestore(const Carte& ligne)
{
    AppLigneBonCommandeClient l;
    // Only the base part is assigned, because the quote reader returns the base type. A field
    // added to the derived line would have to be read separately after this.
    static_cast<AppLigneDevis&>(l) = AppLigneDevis::depuisFirestore(ligne);
    return l;
}

AppBonCommandeClient AppBonCommandeClient::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Bon de commande client");
    AppBonCommandeClient b;
    b.id = id;
    b.numeroBcClient = lireTexte(donnees, QStringLiteral("numero_bc_client"), {}, quoi);
    b.clientId = lireTexte(donnees, QStringLiteral("client_id"), {}, quoi);
    // Read for its type check only, like total_ht and pdf_url below: the order does not keep them,
    // but a wrong type still stops the read.
    lireTexteOptionnel(donnees, QStringLiteral("devis_id_origine"), quoi);
    b.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("brouillon"), quoi);
    b.dateCreation = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_creation"), quoi);
    for (const Carte& ligne : lireListeCartes(donnees, QStringLiteral("lignes"), quoi))
        b.lignes.append(AppLigneBonCommandeClient::depuisFirestore(ligne));
    b.remiseGlobale = lireNombre(donnees, QStringLiteral("remise_globale"), Nombre(0), quoi);
    lireNombre(donnees, QStringLiteral("total_ht"), Nombre(0), quoi);
    b.totalTtc = lireNombre(donnees, QStringLiteral("total_ttc"), Nombre(0), quoi);
    // Stays empty when absent, so that a missing base can be told apart from a stored 0.
    b.baseHt = lireNombreOptionnel(donnees, QStringLiteral("base_ht"), quoi);
    b.montantTva = lireNombre(donnees, QStringLiteral("montant_tva"), Nombre(0), quoi);
    b.tvaParTaux = lireListeCartes(donnees, QStringLiteral("tva_par_taux"), quoi);
    b.modePrix = lireTexte(donnees, QStringLiteral("mode_prix"), QStringLiteral("ht"), quoi);
    b.avecTva = lireBooleenOptionnel(donnees, QStringLiteral("avec_tva"), quoi).value_or(false);
    b.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    lireTexteOptionnel(donnees, QStringLiteral("pdf_url"), quoi);
    b.convertiEnVenteId = lireTexteOptionnel(donnees, QStringLiteral("converti_en_vente_id"), quoi);
    b.signatureUrl = lireTexteOptionnel(donnees, QStringLiteral("signature_url"), quoi);
    b.signatureDate = lireDateLocaleOptionnelle(donnees, QStringLiteral("signature_date"), quoi);
    b.auteurId = lireTexteOptionnel(donnees, QStringLiteral("auteur_id"), quoi);
    return b;
}
