/*
 * Describes which rights go with each kind of access to a shop's documents, as a table searched by
 * path, access and case. The table is built once, on first use, from compact rows. A lookup walks
 * it in order and returns the first row whose access and case equal those asked for and whose path
 * pattern matches, or null. Rows only list rights; nothing here checks whether a person holds
 * them, which is left to the caller.
 */
#include "platform/reference/table_droits_boutique.h"

#include <QStringList>

namespace
{

using A = AccesBoutique;

// Without an action the field stays empty and the entry names a module alone, as "finance" and
// "rapports" do among the readers of sales.
DroitBoutique d(const char* module, const char* action = "")
{
    return {QString::fromLatin1(module), QString::fromLatin1(action)};
}

// The rights are taken by value and moved into the row, so a named list such as lecteursVentes is
// copied at each call and can serve several rows.
LigneDroitsBoutique l(const char* chemin, A acces, const char* cas, QList<DroitBoutique> droits)
{
    return {QString::fromLatin1(chemin), acces, QString::fromLatin1(cas), std::move(droits)};
}

// Builds all the rows. Within one path and access, the case tells rows apart, and it must be
// equal: a named case never falls back to the row with the empty case. A new operation therefore
// needs a row of its own. Should two rows ever share path, access and case, only the earlier would
// be found.
QList<LigneDroitsBoutique> lignes()
{
    // These seven rights together go with the plain modification of the shop document. The stamp
    // and logo images list only the first of them, so a right added here does not extend to the
    // images.
    const DroitBoutique tousParametres[] = {d("administration_boutique", "modifier_parametres_boutique"),
                                            d("administration_boutique", "modifier_parametres_impression"),
                                            d("administration_boutique", "modifier_parametres_fidelite"),
                                            d("administration_boutique", "modifier_parametres_caisse"),
                                            d("administration_boutique", "modifier_parametres_rdv"),
                                            d("administration_boutique", "activer_desactiver_boutique"),
                                            d("administration_boutique", "voir_gerer_forfaits_credits")};
    const QList<DroitBoutique> parametres(std::begin(tousParametres), std::end(tousParametres));
    // Shared by the "conflit" rows of clients, suppliers, articles and locations and by the
    // modification of the conflict records themselves, so that keeping the other version and
    // closing the conflict call for the same right.
    const DroitBoutique conflits = d("administration_boutique", "resoudre_conflits_sync");
    const DroitBoutique charges = d("finance", "saisir_charges_globales");
    // Listed together with bcDepuisListe wherever a purchase order or its counter is created or
    // modified. The counter rows must carry the same rights as the order rows, or a person could
    // be allowed the order and refused its number. Validating an order is a separate case with a
    // separate right.
    const DroitBoutique creerBc = d("achats_fournisseurs", "creer_bc_fournisseur");
    const DroitBoutique bcDepuisListe = d("reapprovisionnement", "generer_bc_depuis_liste");
    // Both contract levels appear in the same rows, so this table does not tell which level a
    // given contract has; a rule about the level has to be applied elsewhere.
    const DroitBoutique contrat1 = d("services_rdv", "generer_contrat_niveau1");
    const DroitBoutique contrat2 = d("services_rdv", "generer_contrat_niveau2");
    // Every screen that reads the shop's sales besides the sales list.
    const QList<DroitBoutique> lecteursVentes = {
        d("caisse", "voir_ventes_tous_employes"),
        d("caisse", "voir_rapport_caisse_jour"),
        d("caisse", "voir_historique_sessions_caisse"),
        d("caisse", "voir_sessions_tous_employes"),
        d("caisse", "consulter_creances_clients"),
        d("clients", "voir_historique_client"),
        d("clients", "voir_solde_creance"),
        d("clients", "enregistrer_remboursement_creance"),
        d("services_rdv", "gerer_prestations"),
        d("services_rdv", "creer_gerer_rdv"),
        d("stock", "confirmer_livraison"),
        d("reapprovisionnement", "demander_reajustement_pdc"),
        d("administration_boutique", "modifier_parametres_caisse"),
        d("finance"),
        d("rapports"),
    };
    return {
        // The shop document: its settings; its activity marker by anyone working in it.
        l("", A::Modification, "", parametres),
        l("", A::Modification, "activite", {}),
        l("cachet.jpg", A::Depot, "", {d("administration_boutique", "modifier_parametres_boutique")}),
        l("logo.jpg", A::Depot, "", {d("administration_boutique", "modifier_parametres_boutique")}),

        // Sales: created and revalidated by the till, cancelled, delivered, a prepaid session consumed by
        // the close of its appointment; the print and signature markers by anyone.
        l("ventes/*", A::Creation, "", {d("caisse", "creer_vente")}),
        l("ventes/*", A::Modification, "revalidation", {d("caisse", "creer_vente")}),
        l("ventes/*", A::Modification, "abandon_conflit",
          {d("caisse", "creer_vente"), d("caisse", "annuler_rembourser_vente")}),
        l("ventes/*", A::Modification, "annulation", {d("caisse", "annuler_rembourser_vente")}),
        l("ventes/*", A::Modification, "livraison", {d("stock", "confirmer_livraison")}),
        l("ventes/*", A::Modification, "seance", {d("services_rdv", "cloturer_rdv")}),
        l("ventes/*", A::Modification, "marquage", {}),
        l("ventes", A::Requete, "", lecteursVentes),
        l("ventes", A::Requete, "propres", {}),
        l("ventes", A::RequeteGroupe, "", lecteursVentes),
        l("ventes", A::RequeteGroupe, "propres", {}),
        // Credit notes and their uses: justified by the sale of the same commit.
        l("avoirs/*", A::Creation, "", {}),
        l("avoirs/*", A::Modification, "", {}),
        l("avoirs/*/consommations/*", A::Creation, "", {}),
        l("devis/*", A::Creation, "", {d("caisse", "creer_devis")}),
        l("devis/*", A::Modification, "", {d("caisse", "creer_devis")}),
        l("bons_commande_clients/*", A::Creation, "", {d("caisse", "creer_bc_client")}),
        l("bons_commande_clients/*", A::Modification, "", {d("caisse", "creer_bc_client")}),
        l("compteurs/bons_commande_clients", A::Creation, "", {d("caisse", "creer_bc_client")}),
        l("compteurs/bons_commande_clients", A::Modification, "", {d("caisse", "creer_bc_client")}),
        l("sessions_caisse/*", A::Creation, "", {d("caisse", "ouvrir_cloturer_session")}),
        l("sessions_caisse/*", A::Modification, "", {d("caisse", "ouvrir_cloturer_session")}),
        l("demandes_catalogue/*", A::Modification, "", {d("caisse", "traiter_demandes_catalogue")}),
        l("demandes_catalogue/*", A::Lecture, "", {d("caisse", "traiter_demandes_catalogue")}),
        l("demandes_catalogue", A::Requete, "", {d("caisse", "traiter_demandes_catalogue")}),

        // Clients and suppliers; a balance moved by the document of the same commit that justifies it;
        // the other version of a sync conflict kept.
        l("clients/*", A::Creation, "", {d("clients", "creer_modifier_client")}),
        l("clients/*", A::Modification, "", {d("clients", "creer_modifier_client")}),
        l("clients/*", A::Modification, "solde", {}),
        l("clients/*", A::Modification, "conflit", {conflits}),
        l("clients/*/remboursements_creance/*", A::Creation, "",
          {d("clients", "enregistrer_remboursement_creance")}),
        l("clients/*/remboursements_creance/*", A::Modification, "recu", {}),
        l("fournisseurs/*", A::Creation, "", {d("achats_fournisseurs", "creer_modifier_fournisseur")}),
        l("fournisseurs/*", A::Modification, "", {d("achats_fournisseurs", "creer_modifier_fournisseur")}),
        l("fournisseurs/*", A::Modification, "solde", {}),
        l("fournisseurs/*", A::Modification, "conflit", {conflits}),
        l("fournisseurs/*/remboursements_dette/*", A::Creation, "",
          {d("achats_fournisseurs", "enregistrer_paiement_fournisseur")}),

        // Articles and their catalogues (entries only added).
        l("articles/*", A::Creation, "", {d("stock", "creer_modifier_article")}),
        l("articles/*", A::Modification, "", {d("stock", "creer_modifier_article")}),
        l("articles/*", A::Modification, "seuils",
          {d("stock", "creer_modifier_article"), d("reapprovisionnement", "voir_modifier_seuils")}),
        l("articles/*", A::Modification, "conflit", {conflits}),
        l("categories/*", A::Creation, "", {d("stock", "creer_categorie")}),
        l("unites/*", A::Creation, "", {d("stock", "creer_unite")}),
        l("categories_charges/*", A::Creation, "", {}),
        l("stocks/*", A::Modification, "lots_vides", {}),
        l("emplacements/*", A::Creation, "", {d("emplacements", "creer_modifier_emplacement")}),
        l("emplacements/*", A::Modification, "", {d("emplacements", "creer_modifier_emplacement")}),
        l("emplacements/*", A::Modification, "statut", {d("emplacements", "desactiver_emplacement")}),
        l("emplacements/*", A::Suppression, "", {d("emplacements", "creer_modifier_emplacement")}),
        l("emplacements/*", A::Modification, "conflit", {conflits}),
        l("inventaires/*", A::Creation, "", {d("inventaire", "creer_session_inventaire")}),
        l("inventaires/*", A::Modification, "comptage", {d("inventaire", "saisir_quantites_comptees")}),
        l("inventaires/*", A::Modification, "ligne_retiree", {d("inventaire", "supprimer_ligne_inventaire")}),
        l("inventaires/*", A::Modification, "validation", {d("inventaire", "valider_inventaire")}),
        l("inventaires/*", A::Modification, "rapport", {d("inventaire")}),
        l("productions/*", A::Creation, "", {d("stock", "gerer_productions")}),
        l("productions/*", A::Modification, "", {d("stock", "gerer_productions")}),

        // Purchasing.
        l("bons_commande/*", A::Creation, "", {creerBc, bcDepuisListe}),
        l("bons_commande/*", A::Modification, "", {creerBc, bcDepuisListe}),
        l("bons_commande/*", A::Modification, "validation",
          {d("achats_fournisseurs", "valider_confirmer_bc")}),
        l("compteurs/bons_commande", A::Creation, "", {creerBc, bcDepuisListe}),
        l("compteurs/bons_commande", A::Modification, "", {creerBc, bcDepuisListe}),
        l("receptions/*", A::Creation, "", {d("achats_fournisseurs", "enregistrer_reception")}),

        // Expenses: the form whoever wrote them; created unlinked, or with or linked to its document, from
        // the dialogs of the screens of that document ("cas" is the linked document's type).
        l("charges/*", A::Creation, "",
          {charges, d("achats_fournisseurs", "enregistrer_reception"),
           d("stock", "enregistrer_entree_rapide")}),
        l("charges/*", A::Creation, "bon_commande", {charges}),
        l("charges/*", A::Creation, "reception",
          {charges, d("achats_fournisseurs", "enregistrer_reception")}),
        l("charges/*", A::Creation, "entree_rapide", {charges, d("stock", "enregistrer_entree_rapide")}),
        l("charges/*", A::Creation, "production", {charges, d("stock", "gerer_productions")}),
        l("charges/*", A::Creation, "prestation", {charges, d("services_rdv", "gerer_prestations")}),
        l("charges/*", A::Modification, "", {charges}),
        l("charges/*", A::Modification, "reception",
          {charges, d("achats_fournisseurs", "enregistrer_reception")}),
        l("charges/*", A::Modification, "entree_rapide", {charges, d("stock", "enregistrer_entree_rapide")}),
        l("charges/*", A::Modification, "production", {charges, d("stock", "gerer_productions")}),
        l("charges/*", A::Modification, "prestation", {charges, d("services_rdv", "gerer_prestations")}),
        l("objectifs/*", A::Creation, "", {d("finance", "definir_objectifs")}),
        l("objectifs/*", A::Lecture, "", {}),
        l("objectifs", A::Requete, "", {}),

        // Appointments, contracts, jobs, unavailabilities.
        l("rdv/*", A::Creation, "", {d("services_rdv", "creer_gerer_rdv")}),
        l("rdv/*", A::Modification, "", {d("services_rdv", "creer_gerer_rdv")}),
        l("rdv/*", A::Modification, "cloture", {d("services_rdv", "cloturer_rdv")}),
        l("contrats/*", A::Creation, "", {contrat1, contrat2}),
        l("contrats/*", A::Modification, "", {contrat1, contrat2}),
        l("contrats/*", A::Creation, "signature", {}),
        l("contrats/*", A::Modification, "signature", {}),
        l("contrats/*", A::Suppression, "signature", {}),
        l("prestations/*", A::Creation, "", {d("services_rdv", "gerer_prestations")}),
        l("prestations/*", A::Modification, "", {d("services_rdv", "gerer_prestations")}),
        l("indisponibilites/*", A::Creation, "", {}),
        l("indisponibilites/*", A::Suppression, "", {}),
        l("indisponibilites/*", A::Creation, "autrui", {d("services_rdv", "gerer_indisponibilites_employe")}),
        l("indisponibilites/*", A::Suppression, "autrui",
          {d("services_rdv", "gerer_indisponibilites_employe")}),

        // Collaborators, the journal, the alerts, the sync conflicts.
        l("employes/*", A::Modification, "", {d("administration_boutique", "gerer_employes_permissions")}),
        l("employes/*", A::Modification, "marqueurs", {}),
        l("employes/*", A::Modification, "auto_gestion",
          {d("administration_boutique", "gerer_employes_permissions")}),
        l("journal_activite/*", A::Creation, "", {}),
        l("journal_activite/*", A::Lecture, "", {d("administration_boutique", "voir_journal_activite")}),
        l("journal_activite", A::Requete, "", {d("administration_boutique", "voir_journal_activite")}),
        l("notifications/*", A::Creation, "", {}),
        l("conflits_sync/*", A::Creation, "", {}),
        l("conflits_sync/*", A::Modification, "", {conflits}),
    };
}

bool cheminCorrespond(const QString& motif, const QString& chemin)
{
    // Splitting keeps empty parts, so the empty path becomes one empty segment. It then matches
    // the empty pattern of the shop document and none of the one-segment names such as "ventes".
    const QStringList m = motif.split(QLatin1Char('/'));
    const QStringList c = chemin.split(QLatin1Char('/'));
    // Besides telling a collection from its documents, this keeps both indexes in range in the
    // loop below.
    if (m.size() != c.size())
        return false;
    // Literal segments must be equal in full and in case: "compteurs/bons_commande" does not match
    // "compteurs/bons_commande_clients", although one begins with the other.
    for (qsizetype i = 0; i < m.size(); ++i)
        if (m[i] != QLatin1String("*") && m[i] != c[i])
            return false;
    return true;
}

} // namespace

const QList<LigneDroitsBoutique>& tableDroitsBoutique()
{
    // Initialised once even if several threads arrive together, and constant afterwards. Its
    // elements therefore never move, which is what lets ligneDroitsBoutique hand out pointers to
    // them.
    static const QList<LigneDroitsBoutique> table = lignes();
    return table;
}

// For "articles/a1" with Modification, the case "seuils" gives the row with two rights and the
// empty case the row with only the article right; a case that no row names gives null. The result
// points into the static table: it stays valid while the program runs, and the caller must not
// delete it.
const LigneDroitsBoutique* ligneDroitsBoutique(const QString& chemin, AccesBoutique acces, const QString& cas)
{
    // The loop variable must stay a reference, since its address is returned; a copy would leave
    // the caller with a dangling pointer. It hides the row-building function of the same name.
    // Access and case are compared first, so paths are split only for rows that can still match.
    for (const LigneDroitsBoutique& l : tableDroitsBoutique())
        if (l.acces == acces && l.cas == cas && cheminCorrespond(l.chemin, chemin))
            return &l;
    // No row describes this access. Callers must test for null before reading the rights, and must
    // not confuse it with a row whose list is empty.
    return nullptr;
}
