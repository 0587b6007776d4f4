/*
 * Holds the table of rights that can be granted in a shop, grouped by module, and translates
 * module and action keys into their French labels. The table is built once and shared by
 * reference, and both label functions find their module through the same helper, which searches
 * that table. Action labels are then looked up inside the module found, never across the whole
 * table. The two label functions treat an unknown key differently: one reports that there is no
 * label, the other hands back the action key it received.
 */
#include "app/domain/roles/catalogue_permissions.h"

// Returns a reference to one list that lives until the program ends, so callers may keep
// references or pointers to its entries without copying them. Construction happens on the first
// call, and the language guarantees that concurrent first calls build it only once. As the list is
// const, nothing can add, move or remove an entry afterwards, and the helper below depends on this
// when it returns the address of a module.
const QList<AppPermissionModule>& cataloguePermissions()
{
    // Entries are filled by position: key, label, then actions for a module, and key, label for an
    // action. Key and label are both QString, so swapping them still compiles but makes the
    // lookups miss. Keys are lowercase with underscores, since lookups turn spaces into
    // underscores before comparing; a key containing a space could never match. Labels are display
    // text and need not be unique: "Exporter un rapport" appears under both inventaire and
    // rapports. Adding or removing an entry also makes the counts stated in the header out of
    // date.
    static const QList<AppPermissionModule> catalogue{
        {QStringLiteral("caisse"),
         QStringLiteral("Caisse"),
         {
             {QStringLiteral("creer_vente"), QStringLiteral("Créer une vente")},
             {QStringLiteral("voir_ventes_tous_employes"),
              QStringLiteral("Voir les ventes de tous les collaborateurs")},
             {QStringLiteral("appliquer_remise"), QStringLiteral("Appliquer une remise")},
             {QStringLiteral("modifier_prix_vente"),
              QStringLiteral("Modifier le prix d'un article à la vente")},
             {QStringLiteral("voir_modifier_prix_achat_vente"),
              QStringLiteral("Voir et modifier le prix d'achat à la vente")},
             {QStringLiteral("annuler_rembourser_vente"), QStringLiteral("Annuler / rembourser une vente")},
             {QStringLiteral("voir_rapport_caisse_jour"),
              QStringLiteral("Voir le rapport de caisse du jour")},
             {QStringLiteral("ouvrir_cloturer_session"),
              QStringLiteral("Ouvrir / clôturer la session de caisse")},
             {QStringLiteral("voir_historique_sessions_caisse"),
              QStringLiteral("Voir l'historique des sessions de caisse")},
             {QStringLiteral("voir_sessions_tous_employes"),
              QStringLiteral("Voir les sessions de tous les collaborateurs")},
             {QStringLiteral("voir_montant_attendu_session"),
              QStringLiteral("Voir le montant attendu à la clôture")},
             {QStringLiteral("imprimer_recu"), QStringLiteral("Imprimer un reçu")},
             {QStringLiteral("creer_devis"), QStringLiteral("Créer un devis")},
             {QStringLiteral("creer_bc_client"), QStringLiteral("Créer un bon de commande client")},
             {QStringLiteral("creer_emettre_facture"), QStringLiteral("Créer / émettre une facture")},
             {QStringLiteral("appliquer_avoir_client"), QStringLiteral("Appliquer un avoir client")},
             {QStringLiteral("enregistrer_paiement_credit"),
              QStringLiteral("Enregistrer un paiement à crédit ou acompte")},
             {QStringLiteral("consulter_creances_clients"), QStringLiteral("Consulter les créances clients")},
             {QStringLiteral("traiter_demandes_catalogue"),
              QStringLiteral("Traiter les demandes du catalogue public")},
             {QStringLiteral("voir_devis_tous_employes"),
              QStringLiteral("Voir les devis de tous les collaborateurs")},
             {QStringLiteral("voir_bc_client_tous_employes"),
              QStringLiteral("Voir les bons de commande client de tous les collaborateurs")},
         }},
        {QStringLiteral("stock"),
         QStringLiteral("Stock"),
         {
             {QStringLiteral("voir_stock"), QStringLiteral("Voir le stock")},
             {QStringLiteral("creer_modifier_article"), QStringLiteral("Créer / modifier un article")},
             {QStringLiteral("voir_prix_achat_prp"), QStringLiteral("Voir le prix d'achat et le PRP")},
             {QStringLiteral("voir_prf"), QStringLiteral("Voir le PRF")},
             {QStringLiteral("enregistrer_entree_rapide"),
              QStringLiteral("Enregistrer une entrée rapide de stock")},
             {QStringLiteral("voir_modifier_prix_achat_entree_rapide"),
              QStringLiteral("Voir et modifier le prix d'achat à l'entrée rapide")},
             {QStringLiteral("enregistrer_sortie_stock"), QStringLiteral("Enregistrer une sortie de stock")},
             {QStringLiteral("transfert_intra_boutique"),
              QStringLiteral("Faire un transfert intra-boutique")},
             {QStringLiteral("confirmer_livraison"), QStringLiteral("Confirmer la livraison du client")},
             {QStringLiteral("voir_mouvements_stock"), QStringLiteral("Voir les mouvements de stock")},
             {QStringLiteral("gerer_lots_expiration"),
              QStringLiteral("Gérer les numéros de lot et dates d'expiration")},
             {QStringLiteral("creer_categorie"), QStringLiteral("Créer une catégorie")},
             {QStringLiteral("creer_unite"), QStringLiteral("Créer une unité de base")},
             {QStringLiteral("gerer_productions"), QStringLiteral("Gérer les productions")},
         }},
        {QStringLiteral("emplacements"),
         QStringLiteral("Emplacements"),
         {
             {QStringLiteral("voir_emplacements"), QStringLiteral("Voir les emplacements")},
             {QStringLiteral("creer_modifier_emplacement"),
              QStringLiteral("Créer / modifier un emplacement")},
             {QStringLiteral("desactiver_emplacement"), QStringLiteral("Désactiver un emplacement")},
         }},
        {QStringLiteral("achats_fournisseurs"),
         QStringLiteral("Achats & fournisseurs"),
         {
             {QStringLiteral("voir_fournisseurs"), QStringLiteral("Voir les fournisseurs")},
             {QStringLiteral("voir_bc_tous_employes"),
              QStringLiteral("Voir les BC de tous les collaborateurs")},
             {QStringLiteral("creer_modifier_fournisseur"),
              QStringLiteral("Créer / modifier un fournisseur")},
             {QStringLiteral("creer_bc_fournisseur"), QStringLiteral("Créer un BC fournisseur")},
             {QStringLiteral("valider_confirmer_bc"), QStringLiteral("Valider / confirmer un BC")},
             {QStringLiteral("enregistrer_reception"), QStringLiteral("Enregistrer une réception")},
             {QStringLiteral("saisir_facture_fournisseur"), QStringLiteral("Saisir une facture fournisseur")},
             {QStringLiteral("enregistrer_paiement_fournisseur"),
              QStringLiteral("Enregistrer un paiement fournisseur")},
             {QStringLiteral("initier_retour_fournisseur"), QStringLiteral("Initier un retour fournisseur")},
             {QStringLiteral("valider_avoir_fournisseur"), QStringLiteral("Valider un avoir fournisseur")},
         }},
        {QStringLiteral("clients"),
         QStringLiteral("Clients"),
         {
             {QStringLiteral("voir_liste_clients"), QStringLiteral("Voir la liste clients")},
             {QStringLiteral("creer_modifier_client"), QStringLiteral("Créer / modifier un client")},
             {QStringLiteral("voir_historique_client"), QStringLiteral("Voir l'historique")},
             {QStringLiteral("gerer_points_fidelite"), QStringLiteral("Gérer les points de fidélité")},
             {QStringLiteral("voir_solde_creance"), QStringLiteral("Voir le solde créance")},
             {QStringLiteral("enregistrer_remboursement_creance"),
              QStringLiteral("Enregistrer un remboursement de créance")},
             {QStringLiteral("gerer_parrainage"), QStringLiteral("Gérer le parrainage")},
         }},
        {QStringLiteral("services_rdv"),
         QStringLiteral("Services & RDV"),
         {
             {QStringLiteral("voir_catalogue_services"), QStringLiteral("Voir le catalogue")},
             {QStringLiteral("creer_modifier_service"), QStringLiteral("Créer / modifier un service")},
             {QStringLiteral("creer_gerer_rdv"), QStringLiteral("Créer / gérer un RDV")},
             {QStringLiteral("cloturer_rdv"), QStringLiteral("Clôturer un RDV")},
             {QStringLiteral("gerer_indisponibilites_employe"),
              QStringLiteral("Gérer les indisponibilités du collaborateur")},
             {QStringLiteral("generer_contrat_niveau1"), QStringLiteral("Générer un contrat niveau 1")},
             {QStringLiteral("generer_contrat_niveau2"), QStringLiteral("Générer un contrat niveau 2")},
             {QStringLiteral("consulter_contrats_signes"), QStringLiteral("Consulter les contrats signés")},
             {QStringLiteral("voir_contrats_tous_employes"),
              QStringLiteral("Voir les contrats de tous les collaborateurs")},
             {QStringLiteral("gerer_prestations"), QStringLiteral("Gérer les prestations")},
             {QStringLiteral("voir_agenda_tous_employes"),
              QStringLiteral("Voir l'agenda de tous les collaborateurs")},
         }},
        {QStringLiteral("reapprovisionnement"),
         QStringLiteral("Réapprovisionnement"),
         {
             {QStringLiteral("voir_alertes_reappro"), QStringLiteral("Voir les alertes")},
             {QStringLiteral("voir_liste_reappro"), QStringLiteral("Voir la liste de réappro")},
             {QStringLiteral("modifier_quantites_reappro"), QStringLiteral("Modifier les quantités")},
             {QStringLiteral("generer_bc_depuis_liste"), QStringLiteral("Générer un BC depuis la liste")},
             {QStringLiteral("voir_modifier_seuils"), QStringLiteral("Voir et modifier les seuils")},
             {QStringLiteral("demander_reajustement_pdc"),
              QStringLiteral("Demander une proposition de réajustement")},
         }},
        {QStringLiteral("inventaire"),
         QStringLiteral("Inventaire"),
         {
             {QStringLiteral("creer_session_inventaire"), QStringLiteral("Créer une session")},
             {QStringLiteral("voir_inventaires_tous_employes"),
              QStringLiteral("Voir les inventaires de tous les collaborateurs")},
             {QStringLiteral("saisir_quantites_comptees"), QStringLiteral("Saisir les quantités comptées")},
             {QStringLiteral("voir_ecarts_inventaire"), QStringLiteral("Voir les écarts")},
             {QStringLiteral("valider_inventaire"),
              QStringLiteral("Valider un inventaire (propriétaire uniquement par défaut)")},
             {QStringLiteral("exporter_rapport_inventaire"), QStringLiteral("Exporter un rapport")},
             {QStringLiteral("supprimer_ligne_inventaire"),
              QStringLiteral("Supprimer une ligne d'inventaire (avant ou après comptage)")},
         }},
        {QStringLiteral("finance"),
         QStringLiteral("Finance & rentabilité"),
         {
             {QStringLiteral("voir_tableau_bord_financier"), QStringLiteral("Voir le tableau de bord")},
             {QStringLiteral("voir_marges_article"), QStringLiteral("Voir les marges par article")},
             {QStringLiteral("saisir_charges_globales"), QStringLiteral("Saisir des charges globales")},
             {QStringLiteral("voir_depenses_tous_employes"),
              QStringLiteral("Voir les dépenses de tous les collaborateurs")},
             {QStringLiteral("definir_objectifs"), QStringLiteral("Définir les objectifs")},
             {QStringLiteral("voir_previsions_breaking_point"),
              QStringLiteral("Voir les prévisions et breaking point")},
             {QStringLiteral("exporter_rapports_financiers"), QStringLiteral("Exporter les rapports")},
             {QStringLiteral("gerer_tresorerie"), QStringLiteral("Gérer la trésorerie")},
             {QStringLiteral("voir_conseils_strategiques"), QStringLiteral("Voir les conseils stratégiques")},
             {QStringLiteral("voir_conseils_collaborateurs"),
              QStringLiteral("Voir les conseils sur les collaborateurs")},
         }},
        {QStringLiteral("rapports"),
         QStringLiteral("Rapports"),
         {
             {QStringLiteral("voir_rapports_vente"), QStringLiteral("Voir les rapports de vente")},
             {QStringLiteral("voir_rapports_stock"), QStringLiteral("Voir les rapports de stock")},
             {QStringLiteral("voir_rapports_services"), QStringLiteral("Voir les rapports de services")},
             {QStringLiteral("voir_rapports_fidelite"), QStringLiteral("Voir les rapports de fidélité")},
             {QStringLiteral("exporter_rapport"), QStringLiteral("Exporter un rapport")},
         }},
        {QStringLiteral("administration_boutique"),
         QStringLiteral("Administration boutique"),
         {
             {QStringLiteral("gerer_employes_permissions"),
              QStringLiteral("Gérer les collaborateurs et permissions")},
             {QStringLiteral("voir_journal_activite"), QStringLiteral("Voir le journal d'activité")},
             {QStringLiteral("modifier_parametres_boutique"),
              QStringLiteral("Modifier les paramètres boutique")},
             {QStringLiteral("modifier_parametres_impression"),
              QStringLiteral("Modifier les paramètres d'impression")},
             {QStringLiteral("modifier_parametres_fidelite"),
              QStringLiteral("Modifier les paramètres fidélité")},
             {QStringLiteral("modifier_parametres_caisse"),
              QStringLiteral("Modifier les paramètres de caisse")},
             {QStringLiteral("modifier_parametres_rdv"), QStringLiteral("Modifier les paramètres RDV")},
             {QStringLiteral("voir_gerer_forfaits_credits"),
              QStringLiteral("Voir et gérer les forfaits-crédits")},
             {QStringLiteral("activer_desactiver_boutique"),
              QStringLiteral("Activer / désactiver la boutique")},
             {QStringLiteral("supprimer_donnees"), QStringLiteral("Supprimer des données")},
             {QStringLiteral("initier_transfert_inter_boutiques"),
              QStringLiteral("Initier un transfert inter-boutiques")},
             {QStringLiteral("resoudre_conflits_sync"),
              QStringLiteral("Résoudre les conflits de synchronisation")},
         }},
    };
    // Returning the reference is sound because the list is static; a plain local would be gone
    // once the function ended.
    return catalogue;
}

namespace
{

// Finds a module by its key and returns its address inside the shared table, or a null pointer
// when no key matches. The caller does not own the result and must not delete it, and has to test
// it before use. The search is linear and case-sensitive: "achats fournisseurs" becomes
// "achats_fournisseurs" and is found, while "Caisse" is not, because the key is "caisse". Labels
// are never compared, so passing "Finance & rentabilité" finds nothing.
const AppPermissionModule* moduleDe(const QString& cle)
{
    // replace modifies the string it is called on, so it works on a temporary copy and the
    // caller's key stays as it was. Every space becomes one underscore: two spaces in a row give
    // two underscores, and leading or trailing spaces are not trimmed, so such keys do not match.
    const QString recherche = QString(cle).replace(QLatin1Char(' '), QLatin1Char('_'));
    // The loop variable must stay a reference. With a copy, the address returned below would point
    // to an object destroyed at the end of its iteration.
    for (const AppPermissionModule& m : cataloguePermissions())
        if (m.cle == recherche)
            return &m;
    // Also reached for an empty key, since every module in the table has a non-empty one.
    return nullptr;
}

} // namespace

// Leaves the choice of a fallback to the caller, who can tell an unknown module from a known one
// by testing the optional. "services rdv" gives "Services & RDV"; "services" alone gives none, as
// the whole key has to match.
std::optional<QString> libelleModulePermission(const QString& module)
{
    const AppPermissionModule* m = moduleDe(module);
    // The label is copied into the optional, so the result does not depend on the pointer. The
    // type is spelled out because both branches of the conditional need a common type, which
    // QString and std::nullopt do not have.
    return m ? std::optional<QString>(m->libelle) : std::nullopt;
}

// Resolves in two steps, module first and then action, so the same action key can succeed or fail
// depending on the module given with it. With "caisse" and "creer vente" the result is "Créer une
// vente"; with "stock" and the same action it is "creer vente", because that module has no such
// entry. A caller always gets text to show but cannot tell from the type whether it is a label or
// the raw key.
QString libelleActionPermission(const QString& module, const QString& action)
{
    const AppPermissionModule* m = moduleDe(module);
    // This test has to come before the loop, which dereferences the pointer. The action is not
    // searched for in other modules when its own is unknown.
    if (!m)
        return action;
    // The normalised form is kept in a separate variable so that the untouched action is still
    // available for the fallback at the end.
    const QString recherche = QString(action).replace(QLatin1Char(' '), QLatin1Char('_'));
    // Compares keys in table order and stops at the first match, so if a key were entered twice
    // within one module, the later label would never be shown.
    for (const AppPermissionAction& a : m->actions)
        if (a.cle == recherche)
            return a.libelle;
    // Returns the key exactly as received, not its underscored form: an unknown "droit special" is
    // shown with its space.
    return action;
}
