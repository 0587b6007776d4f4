/*
 * Holds the fixed table of preset roles and translates between role keys, their definitions and
 * the single label text in which several roles are stored. The other functions scan this table
 * from start to end, so its order decides the order of the keys read back from a label. Writing
 * joins labels with a comma and a space and reading splits on the same separator, so the two must
 * change together and no label may contain that separator.
 */
#include "app/domain/roles/roles_predefinis.h"

const QList<std::pair<QString, DefinitionRole>>& rolesPredefinis()
{
    // Built once, on the first call, and kept until the program ends, which lets definitionRole
    // hand out pointers into it. Module and action keys must be spelled as in the permission
    // catalogue: permissionsDepuisRole silently skips a module that the map lacks, and sets an
    // action key without checking that the module knows it. Labels are compared with stored text,
    // so renaming one stops rolesDepuisLibelle from recognising the labels saved before.
    static const QList<std::pair<QString, DefinitionRole>> roles{
        {QStringLiteral("vendeur"),
         {QStringLiteral("Vendeur"),
          {
              {QStringLiteral("caisse"),
               {QStringLiteral("creer_vente"), QStringLiteral("creer_devis"),
                QStringLiteral("creer_bc_client")}},
              {QStringLiteral("clients"), {QStringLiteral("creer_modifier_client")}},
              {QStringLiteral("services_rdv"), {QStringLiteral("creer_gerer_rdv")}},
              {QStringLiteral("stock"),
               {QStringLiteral("creer_modifier_article"), QStringLiteral("enregistrer_entree_rapide")}},
          }}},
        {QStringLiteral("logisticien"),
         {QStringLiteral("Logisticien"),
          {
              {QStringLiteral("stock"),
               {QStringLiteral("voir_stock"), QStringLiteral("enregistrer_entree_rapide"),
                QStringLiteral("enregistrer_sortie_stock"), QStringLiteral("voir_mouvements_stock"),
                QStringLiteral("gerer_lots_expiration"), QStringLiteral("transfert_intra_boutique"),
                QStringLiteral("confirmer_livraison")}},
              {QStringLiteral("achats_fournisseurs"),
               {QStringLiteral("enregistrer_reception"), QStringLiteral("voir_fournisseurs")}},
              {QStringLiteral("inventaire"),
               {QStringLiteral("creer_session_inventaire"), QStringLiteral("saisir_quantites_comptees"),
                QStringLiteral("voir_ecarts_inventaire")}},
              {QStringLiteral("reapprovisionnement"),
               {QStringLiteral("voir_alertes_reappro"), QStringLiteral("voir_liste_reappro")}},
          }}},
        {QStringLiteral("acheteur"),
         {QStringLiteral("Acheteur"),
          {
              {QStringLiteral("achats_fournisseurs"),
               {QStringLiteral("voir_fournisseurs"), QStringLiteral("voir_bc_tous_employes"),
                QStringLiteral("creer_modifier_fournisseur"), QStringLiteral("creer_bc_fournisseur"),
                QStringLiteral("valider_confirmer_bc"), QStringLiteral("enregistrer_reception"),
                QStringLiteral("saisir_facture_fournisseur"),
                QStringLiteral("enregistrer_paiement_fournisseur"),
                QStringLiteral("initier_retour_fournisseur"), QStringLiteral("valider_avoir_fournisseur")}},
              {QStringLiteral("stock"), {QStringLiteral("voir_prix_achat_prp")}},
              {QStringLiteral("reapprovisionnement"),
               {QStringLiteral("voir_alertes_reappro"), QStringLiteral("voir_liste_reappro"),
                QStringLiteral("modifier_quantites_reappro"), QStringLiteral("generer_bc_depuis_liste"),
                QStringLiteral("demander_reajustement_pdc")}},
          }}},
        {QStringLiteral("superuser"),
         {QStringLiteral("Superuser"),
          {
              {QStringLiteral("administration_boutique"),
               {QStringLiteral("modifier_parametres_boutique"), QStringLiteral("modifier_parametres_caisse"),
                QStringLiteral("modifier_parametres_impression"),
                QStringLiteral("modifier_parametres_fidelite"), QStringLiteral("modifier_parametres_rdv")}},
          }}},
        {QStringLiteral("administrateur"),
         {QStringLiteral("Administrateur"),
          {
              {QStringLiteral("caisse"),
               {QStringLiteral("voir_ventes_tous_employes"), QStringLiteral("voir_rapport_caisse_jour"),
                QStringLiteral("voir_historique_sessions_caisse"),
                QStringLiteral("voir_sessions_tous_employes"), QStringLiteral("consulter_creances_clients"),
                QStringLiteral("voir_devis_tous_employes"), QStringLiteral("voir_bc_client_tous_employes")}},
              {QStringLiteral("stock"),
               {QStringLiteral("voir_stock"), QStringLiteral("voir_prix_achat_prp"),
                QStringLiteral("voir_prf"), QStringLiteral("voir_mouvements_stock")}},
              {QStringLiteral("emplacements"), {QStringLiteral("voir_emplacements")}},
              {QStringLiteral("achats_fournisseurs"),
               {QStringLiteral("voir_fournisseurs"), QStringLiteral("voir_bc_tous_employes")}},
              {QStringLiteral("clients"),
               {QStringLiteral("voir_liste_clients"), QStringLiteral("voir_historique_client"),
                QStringLiteral("voir_solde_creance")}},
              {QStringLiteral("services_rdv"),
               {QStringLiteral("voir_catalogue_services"), QStringLiteral("consulter_contrats_signes"),
                QStringLiteral("voir_contrats_tous_employes"), QStringLiteral("voir_agenda_tous_employes")}},
              {QStringLiteral("reapprovisionnement"),
               {QStringLiteral("voir_alertes_reappro"), QStringLiteral("voir_liste_reappro")}},
              {QStringLiteral("inventaire"),
               {QStringLiteral("voir_inventaires_tous_employes"), QStringLiteral("voir_ecarts_inventaire")}},
              {QStringLiteral("finance"),
               {QStringLiteral("voir_tableau_bord_financier"), QStringLiteral("voir_marges_article"),
                QStringLiteral("voir_previsions_breaking_point"),
                QStringLiteral("voir_conseils_strategiques"), QStringLiteral("voir_conseils_collaborateurs"),
                QStringLiteral("voir_depenses_tous_employes")}},
              {QStringLiteral("rapports"),
               {QStringLiteral("voir_rapports_vente"), QStringLiteral("voir_rapports_stock"),
                QStringLiteral("voir_rapports_services"), QStringLiteral("voir_rapports_fidelite")}},
              {QStringLiteral("administration_boutique"), {QStringLiteral("voir_journal_activite")}},
          }}},
    };
    return roles;
}

const DefinitionRole* definitionRole(const QString& cleRole)
{
    // The loop must bind by reference: the address returned below is that of the table's own
    // element and stays valid after the call, whereas the address of a copy would dangle.
    for (const auto& [cle, definition] : rolesPredefinis()) {
        // The comparison is exact and case-sensitive: "vendeur" is found, while the label
        // "Vendeur" gives nullptr.
        if (cle == cleRole)
            return &definition;
    }
    return nullptr;
}

QStringList rolesDepuisLibelle(const std::optional<QString>& roleLabel)
{
    QStringList cles;
    if (!roleLabel)
        return cles;
    // The split needs the comma and the space: "Vendeur, Acheteur" gives two parts, but
    // "Vendeur,Acheteur" stays one part that matches no role.
    const QStringList parties = roleLabel->split(QStringLiteral(", "));
    // Walking the table instead of the parts fixes the order, drops duplicates and ignores unknown
    // parts: "Acheteur, Vendeur, Vendeur" gives vendeur, then acheteur.
    for (const auto& [cle, definition] : rolesPredefinis()) {
        if (parties.contains(definition.libelle))
            cles.append(cle);
    }
    return cles;
}

std::optional<QString> libelleDesRoles(const QStringList& clesRoles)
{
    QStringList libelles;
    for (const QString& cle : clesRoles) {
        // Unknown keys are left out, while the caller's order and duplicates are kept. A round
        // trip can therefore reorder the roles: acheteur, vendeur is written "Acheteur, Vendeur"
        // and read back as vendeur, acheteur.
        if (const DefinitionRole* definition = definitionRole(cle))
            libelles.append(definition->libelle);
    }
    // Also reached when keys were given but none is known. The caller then gets no value rather
    // than an empty text, and rolesDepuisLibelle turns no value back into an empty list.
    if (libelles.isEmpty())
        return std::nullopt;
    return libelles.join(QStringLiteral(", "));
}
