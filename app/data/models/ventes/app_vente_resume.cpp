/*
 * Reads sales into one summary type, whether they come from a stored document or from a payload
 * still waiting in the queue. The queued path runs the normal reader first, then overrides what
 * cannot yet be true of an unsent sale. The amount paid and the displayed number are computed on
 * request from the fields read, so they follow any later change to those fields.
 */
#include "app/data/models/ventes/app_vente_resume.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"

namespace
{

// Shared at file level because montantReellementPaye reads payment maps under the same label, long
// after the document itself was read.
const QString quoiVenteResume = QStringLiteral("Vente");

} // namespace

// enAttente is not read from the map and stays false; depuisPayloadEnAttente alone sets it here.
AppVenteResume AppVenteResume::depuisFirestore(const QString& id, const Carte& d)
{
    AppVenteResume v;
    v.id = id;
    v.numFacture = lireTexte(d, QStringLiteral("num_facture"), QString(), quoiVenteResume);
    v.numFactureProvisoire = lireTexteOptionnel(d, QStringLiteral("num_facture_provisoire"), quoiVenteResume);
    v.statut = lireTexte(d, QStringLiteral("statut"), v.statut, quoiVenteResume);
    v.clientId = lireTexteOptionnel(d, QStringLiteral("client_id"), quoiVenteResume);
    v.remiseGlobale = lireNombre(d, QStringLiteral("remise_globale"), Nombre(0), quoiVenteResume);
    v.totalTtc = lireNombre(d, QStringLiteral("total_ttc"), Nombre(0), quoiVenteResume);
    v.baseHt = lireNombreOptionnel(d, QStringLiteral("base_ht"), quoiVenteResume);
    v.montantTva = lireNombre(d, QStringLiteral("montant_tva"), Nombre(0), quoiVenteResume);
    v.tvaParTaux = lireListeCartes(d, QStringLiteral("tva_par_taux"), quoiVenteResume);
    v.modePrix = lireTexte(d, QStringLiteral("mode_prix"), v.modePrix, quoiVenteResume);
    v.avecTva = lireBooleenOptionnel(d, QStringLiteral("avec_tva"), quoiVenteResume).value_or(false);
    v.paiements = lireListeCartes(d, QStringLiteral("paiements"), quoiVenteResume);
    v.statutLivraison = lireTexte(d, QStringLiteral("statut_livraison"), v.statutLivraison, quoiVenteResume);
    v.lignes = lireListeCartes(d, QStringLiteral("lignes"), quoiVenteResume);
    v.date = lireDateLocaleOptionnelle(d, QStringLiteral("date"), quoiVenteResume);
    v.notes = lireTexteOptionnel(d, QStringLiteral("notes"), quoiVenteResume);
    // Unlike avec_tva, an absent key means true, so sales without this field have their notes
    // shown.
    v.afficherNotesFacture =
        lireBooleenOptionnel(d, QStringLiteral("afficher_notes_facture"), quoiVenteResume).value_or(true);
    v.lignesEnConflit = lireListeCartes(d, QStringLiteral("lignes_en_conflit"), quoiVenteResume);
    v.motifConflit = lireTexteOptionnel(d, QStringLiteral("motif_conflit"), quoiVenteResume);
    v.signatureUrl = lireTexteOptionnel(d, QStringLiteral("signature_url"), quoiVenteResume);
    v.signatureDate = lireDateLocaleOptionnelle(d, QStringLiteral("signature_date"), quoiVenteResume);
    v.employeId = lireTexteOptionnel(d, QStringLiteral("employe_id"), quoiVenteResume);
    // Left without a default so that callers can tell an absent flag from a stored false.
    v.clientEstDivers = lireBooleenOptionnel(d, QStringLiteral("client_est_divers"), quoiVenteResume);
    return v;
}

AppVenteResume
AppVenteResume::depuisPayloadEnAttente(qint64 ligne, const Carte& payload, const QDateTime& maintenant)
{
    AppVenteResume v = depuisFirestore(QStringLiteral("attente-%1").arg(ligne), payload);
    v.numFacture.clear();
    v.statut = QStringLiteral("validee");
    v.date = maintenant;
    v.lignesEnConflit.clear();
    v.motifConflit.reset();
    v.signatureUrl.reset();
    v.signatureDate.reset();
    v.enAttente = true;
    return v;
}

// Adds up payments of every mode, credit notes included: 1000, a payment without montant and 500
// give 1500. The amounts inside the maps are first checked here, so one of the wrong kind throws
// from this call and not while the sale is loaded.
Nombre AppVenteResume::montantReellementPaye() const
{
    Nombre total;
    for (const Carte& paiement : paiements)
        total += lireNombre(paiement, QStringLiteral("montant"), Nombre(0), quoiVenteResume);
    return total;
}

// The dash stands in only when there is no provisional number at all; one that is present but
// empty is returned as it is.
QString AppVenteResume::numeroAffiche() const
{
    if (!numFacture.isEmpty())
        return numFacture;
    return numFactureProvisoire.value_or(QStringLiteral("—"));
}
