/*
 * Builds a sale summary from its stored map and derives two values for display: the sum paid and
 * the invoice number. A pending sale takes the same path: its payload goes through the document
 * reader first, then the fields that have no meaning before the server accepts the sale are
 * overwritten. A field added to the document reader therefore reaches pending sales too, unless it
 * is reset there.
 */
#include "app/data/models/app_vente_resume.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"

namespace
{

const QString quoi = QStringLiteral("Vente");

} // namespace

AppVenteResume AppVenteResume::depuisFirestore(const QString& id, const Carte& d)
{
    AppVenteResume v;
    v.id = id;
    v.numFacture = lireTexte(d, QStringLiteral("num_facture"), QString(), quoi);
    v.numFactureProvisoire = lireTexteOptionnel(d, QStringLiteral("num_facture_provisoire"), quoi);
    // The default is the value the struct gives the member, so that text is defined in one place;
    // mode_prix and statut_livraison work the same way.
    v.statut = lireTexte(d, QStringLiteral("statut"), v.statut, quoi);
    v.clientId = lireTexteOptionnel(d, QStringLiteral("client_id"), quoi);
    v.remiseGlobale = lireNombre(d, QStringLiteral("remise_globale"), Nombre(0), quoi);
    v.totalTtc = lireNombre(d, QStringLiteral("total_ttc"), Nombre(0), quoi);
    // Stays none when absent, so a missing base differs from a base of 0, whereas the total and
    // the tax fall back to 0.
    v.baseHt = lireNombreOptionnel(d, QStringLiteral("base_ht"), quoi);
    v.montantTva = lireNombre(d, QStringLiteral("montant_tva"), Nombre(0), quoi);
    v.tvaParTaux = lireListeCartes(d, QStringLiteral("tva_par_taux"), quoi);
    v.modePrix = lireTexte(d, QStringLiteral("mode_prix"), v.modePrix, quoi);
    v.avecTva = lireBooleenOptionnel(d, QStringLiteral("avec_tva"), quoi).value_or(false);
    v.paiements = lireListeCartes(d, QStringLiteral("paiements"), quoi);
    v.statutLivraison = lireTexte(d, QStringLiteral("statut_livraison"), v.statutLivraison, quoi);
    v.lignes = lireListeCartes(d, QStringLiteral("lignes"), quoi);
    v.date = lireDateLocaleOptionnelle(d, QStringLiteral("date"), quoi);
    v.notes = lireTexteOptionnel(d, QStringLiteral("notes"), quoi);
    // An absent key means the notes are shown, the opposite of avec_tva, which falls back to
    // false.
    v.afficherNotesFacture =
        lireBooleenOptionnel(d, QStringLiteral("afficher_notes_facture"), quoi).value_or(true);
    v.lignesEnConflit = lireListeCartes(d, QStringLiteral("lignes_en_conflit"), quoi);
    v.motifConflit = lireTexteOptionnel(d, QStringLiteral("motif_conflit"), quoi);
    v.signatureUrl = lireTexteOptionnel(d, QStringLiteral("signature_url"), quoi);
    v.signatureDate = lireDateLocaleOptionnelle(d, QStringLiteral("signature_date"), quoi);
    v.employeId = lireTexteOptionnel(d, QStringLiteral("employe_id"), quoi);
    v.clientEstDivers = lireBooleenOptionnel(d, QStringLiteral("client_est_divers"), quoi);
    return v;
}

AppVenteResume
AppVenteResume::depuisPayloadEnAttente(qint64 ligne, const Carte& payload, const QDateTime& maintenant)
{
    // The queue row stands in for a document id: row 12 gives "attente-12".
    AppVenteResume v = depuisFirestore(QStringLiteral("attente-%1").arg(ligne), payload);
    // With no final number, numeroAffiche falls through to the provisional one, which is kept from
    // the payload.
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

Nombre AppVenteResume::montantReellementPaye() const
{
    // Payments of 500, one without montant, and 250 add up to 750.
    Nombre total;
    for (const Carte& paiement : paiements)
        total += lireNombre(paiement, QStringLiteral("montant"), Nombre(0), quoi);
    return total;
}

QString AppVenteResume::numeroAffiche() const
{
    if (!numFacture.isEmpty())
        return numFacture;
    return numFactureProvisoire.value_or(QStringLiteral("—"));
}
