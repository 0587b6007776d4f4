#include "app/presentation/router/app_routes.h"

#include <algorithm>

#include <QLabel>
#include <QMap>
#include <QVBoxLayout>

#include "app/presentation/screens/achats/bons_commande_list_screen.h"
#include "app/presentation/screens/achats/create_bon_commande_screen.h"
#include "app/presentation/screens/achats/create_fournisseur_screen.h"
#include "app/presentation/screens/achats/create_reception_screen.h"
#include "app/presentation/screens/achats/dette_fournisseur_screen.h"
#include "app/presentation/screens/achats/dettes_fournisseurs_list_screen.h"
#include "app/presentation/screens/achats/fournisseurs_list_screen.h"
#include "app/presentation/screens/achats/reception_detail_screen.h"
#include "app/presentation/screens/achats/receptions_list_screen.h"
#include "app/presentation/screens/agenda/agenda_boutique_screen.h"
#include "app/presentation/screens/agenda/agenda_employe_screen.h"
#include "app/presentation/screens/agenda/contrat_detail_screen.h"
#include "app/presentation/screens/agenda/contrats_list_screen.h"
#include "app/presentation/screens/agenda/create_contrat_screen.h"
#include "app/presentation/screens/agenda/create_rdv_screen.h"
#include "app/presentation/screens/agenda/indisponibilites_screen.h"
#include "app/presentation/screens/agenda/prestation_analyse_screen.h"
#include "app/presentation/screens/agenda/prestation_detail_screen.h"
#include "app/presentation/screens/agenda/prestations_list_screen.h"
#include "app/presentation/screens/agenda/rdv_detail_screen.h"
#include "app/presentation/screens/agenda/top_prestations_screen.h"
#include "app/presentation/screens/boutique/create_employee_screen.h"
#include "app/presentation/screens/boutique/dashboard_screen.h"
#include "app/presentation/screens/boutique/edit_employee_screen.h"
#include "app/presentation/screens/boutique/employees_list_screen.h"
#include "app/presentation/screens/boutique/invitation_collaborateur_screen.h"
#include "app/presentation/screens/boutique/invitations_envoyees_screen.h"
#include "app/presentation/screens/boutique/journal_activite_screen.h"
#include "app/presentation/screens/caisse/detail_session_caisse_screen.h"
#include "app/presentation/screens/caisse/historique_sessions_caisse_screen.h"
#include "app/presentation/screens/caisse/infos_facturation_screen.h"
#include "app/presentation/screens/caisse/parametres_caisse_screen.h"
#include "app/presentation/screens/catalogue/articles_list_screen.h"
#include "app/presentation/screens/catalogue/catalog_demo_screen.h"
#include "app/presentation/screens/catalogue/create_article_screen.h"
#include "app/presentation/screens/clients/admin_liaison_clients_screen.h"
#include "app/presentation/screens/clients/client_creer_compte_screen.h"
#include "app/presentation/screens/clients/client_login_screen.h"
#include "app/presentation/screens/clients/clients_list_screen.h"
#include "app/presentation/screens/clients/creance_detail_screen.h"
#include "app/presentation/screens/clients/creances_list_screen.h"
#include "app/presentation/screens/clients/create_client_screen.h"
#include "app/presentation/screens/clients/espace_client_screen.h"
#include "app/presentation/screens/comptes/compte_desactive_screen.h"
#include "app/presentation/screens/comptes/create_shop_screen.h"
#include "app/presentation/screens/comptes/login_screen.h"
#include "app/presentation/screens/comptes/my_profile_screen.h"
#include "app/presentation/screens/comptes/register_screen.h"
#include "app/presentation/screens/comptes/reinitialiser_boutique_screen.h"
#include "app/presentation/screens/demandes/catalogue_public_screen.h"
#include "app/presentation/screens/demandes/commande_sur_place_screen.h"
#include "app/presentation/screens/demandes/demande_catalogue_detail_screen.h"
#include "app/presentation/screens/demandes/demandes_catalogue_list_screen.h"
#include "app/presentation/screens/diagnostic/articles_dormants_screen.h"
#include "app/presentation/screens/diagnostic/lots_peremption_screen.h"
#include "app/presentation/screens/diagnostic/pertes_screen.h"
#include "app/presentation/screens/documents/appairage_imprimante_screen_native.h"
#include "app/presentation/screens/exports/centre_export_admin_screen.h"
#include "app/presentation/screens/exports/centre_export_screen.h"
#include "app/presentation/screens/forfaits/addons_forfait_screen.h"
#include "app/presentation/screens/forfaits/assigner_forfait_screen.h"
#include "app/presentation/screens/forfaits/detail_dette_credit_talvo_screen.h"
#include "app/presentation/screens/forfaits/detail_ma_dette_screen.h"
#include "app/presentation/screens/forfaits/dettes_credit_talvo_screen.h"
#include "app/presentation/screens/forfaits/envoyer_credit_dette_screen.h"
#include "app/presentation/screens/forfaits/forfaits_screen.h"
#include "app/presentation/screens/forfaits/mes_dettes_screen.h"
#include "app/presentation/screens/forfaits/mon_forfait_screen.h"
#include "app/presentation/screens/forfaits/mon_wallet_boutique_screen.h"
#include "app/presentation/screens/forfaits/recharger_credit_talvo_screen.h"
#include "app/presentation/screens/informations/centre_aide_screen.h"
#include "app/presentation/screens/informations/espace_informations_screen.h"
#include "app/presentation/screens/informations/gestion_centre_aide_screen.h"
#include "app/presentation/screens/informations/gestion_informations_screen.h"
#include "app/presentation/screens/informations/mentions_legales_screen.h"
#include "app/presentation/screens/money/analyse_financiere_screen.h"
#include "app/presentation/screens/money/charges_list_screen.h"
#include "app/presentation/screens/money/create_charge_screen.h"
#include "app/presentation/screens/money/create_mouvement_tresorerie_screen.h"
#include "app/presentation/screens/money/create_objectif_screen.h"
#include "app/presentation/screens/money/objectifs_list_screen.h"
#include "app/presentation/screens/money/tableau_bord_financier_screen.h"
#include "app/presentation/screens/money/tresorerie_screen.h"
#include "app/presentation/screens/notifications/notifications_screen.h"
#include "app/presentation/screens/recrutement/banque_questions_examen_screen.h"
#include "app/presentation/screens/recrutement/candidatures_dealer_reseau_screen.h"
#include "app/presentation/screens/recrutement/candidatures_dealer_screen.h"
#include "app/presentation/screens/recrutement/config_examen_dealer_screen.h"
#include "app/presentation/screens/recrutement/config_parcours_dealer_screen.h"
#include "app/presentation/screens/recrutement/contrat_dealer_screen.h"
#include "app/presentation/screens/recrutement/dealers_valides_screen.h"
#include "app/presentation/screens/recrutement/espace_attente_reseau_screen.h"
#include "app/presentation/screens/recrutement/espace_candidat_preselectionne_screen.h"
#include "app/presentation/screens/recrutement/examen_dealer_screen.h"
#include "app/presentation/screens/recrutement/resultat_examen_dealer_screen.h"
#include "app/presentation/screens/recrutement/validation_candidats_screen.h"
#include "app/presentation/screens/reference/devises_screen.h"
#include "app/presentation/screens/reference/pays_screen.h"
#include "app/presentation/screens/reference/secteurs_activite_screen.h"
#include "app/presentation/screens/reseau/admin_home_screen.h"
#include "app/presentation/screens/reseau/admins_delegues_screen.h"
#include "app/presentation/screens/reseau/bareme_reseau_screen.h"
#include "app/presentation/screens/reseau/collaborateur_dealer_accueil_screen.h"
#include "app/presentation/screens/reseau/collaborateur_dealer_creer_screen.h"
#include "app/presentation/screens/reseau/collaborateur_dealer_detail_screen.h"
#include "app/presentation/screens/reseau/collaborateur_dealer_distribuer_screen.h"
#include "app/presentation/screens/reseau/collaborateurs_dealer_liste_screen.h"
#include "app/presentation/screens/reseau/compte_administration_screen.h"
#include "app/presentation/screens/reseau/compte_supra_admin_screen.h"
#include "app/presentation/screens/reseau/config_reseau_screen.h"
#include "app/presentation/screens/reseau/parrainage_boutique_screen.h"
#include "app/presentation/screens/reseau/reseau_home_screen.h"
#include "app/presentation/screens/reseau/toutes_les_boutiques_screen.h"
#include "app/presentation/screens/stock/comptage_inventaire_screen.h"
#include "app/presentation/screens/stock/create_emplacement_screen.h"
#include "app/presentation/screens/stock/create_entree_rapide_screen.h"
#include "app/presentation/screens/stock/create_inventaire_screen.h"
#include "app/presentation/screens/stock/create_production_screen.h"
#include "app/presentation/screens/stock/create_sortie_stock_screen.h"
#include "app/presentation/screens/stock/create_transfert_intra_screen.h"
#include "app/presentation/screens/stock/ecarts_inventaire_screen.h"
#include "app/presentation/screens/stock/emplacements_list_screen.h"
#include "app/presentation/screens/stock/inventaires_list_screen.h"
#include "app/presentation/screens/stock/lots_article_screen.h"
#include "app/presentation/screens/stock/mouvements_stock_screen.h"
#include "app/presentation/screens/stock/production_analyse_screen.h"
#include "app/presentation/screens/stock/production_detail_screen.h"
#include "app/presentation/screens/stock/productions_list_screen.h"
#include "app/presentation/screens/stock/reapprovisionnement_list_screen.h"
#include "app/presentation/screens/ventes/avoir_detail_screen.h"
#include "app/presentation/screens/ventes/bc_client_detail_screen.h"
#include "app/presentation/screens/ventes/bons_commande_clients_list_screen.h"
#include "app/presentation/screens/ventes/create_bc_client_screen.h"
#include "app/presentation/screens/ventes/create_devis_screen.h"
#include "app/presentation/screens/ventes/create_vente_screen.h"
#include "app/presentation/screens/ventes/devis_detail_screen.h"
#include "app/presentation/screens/ventes/devis_list_screen.h"
#include "app/presentation/screens/ventes/vente_detail_screen.h"
#include "app/presentation/screens/ventes/ventes_list_screen.h"
#include "app/presentation/widgets/ecrans/barre_application.h"

using namespace Qt::StringLiterals;

namespace
{
using TextesArticle = QMap<QString, QString>;

// A screen of one article, given the extra map of texts with "articleId" and "nomArticle", both required.
RouteApplication routeTextesArticle(QString motif,
                                    std::function<QWidget*(Conteneur&, QString, QString)> construire)
{
    // The builder is left empty because the next statement replaces it before the route leaves
    // this function. Only the pattern and the gate choice given here are kept, so both article
    // routes are outside the gate.
    RouteApplication route = routeExtra<TextesArticle>(std::move(motif), Portail::sans, {});
    // construire is captured by value, since the route is stored in the table and called long
    // after this function's parameter is gone.
    route.construire = [construire](Conteneur& c, const EtatNavigation& e) {
        // The pointer is null when the navigation carries no map of this type, so it has to be
        // tested before any key is looked up.
        const TextesArticle* textes = e.extraDe<TextesArticle>();
        // Tests that the keys are present, not that they hold text. With only articleId = "A1" the
        // missing-extra page is shown; with articleId = "A1" and an empty nomArticle the screen is
        // built with an empty name. The id in the path is not used as a fallback, so opening
        // /articles/A1/mouvements without the map also ends on that page.
        if (!textes || !textes->contains(u"articleId"_s) || !textes->contains(u"nomArticle"_s))
            return pageExtraManquant(e);
        // The two texts are passed as copies, id first and name second. Both are QString, so the
        // compiler would not notice if they were swapped here or in a route's lambda.
        return construire(c, textes->value(u"articleId"_s), textes->value(u"nomArticle"_s));
    };
    // The route returned has the same form as those of the other helpers, so routesPour treats it
    // no differently.
    return route;
}
} // namespace

// One line per route, in the order of the application's route list; a location without a line yet
// shows cadreEmplacement().
const std::vector<RouteApplication>& tableRoutes()
{
    // Built at the first call and then reused; C++ makes the initialisation of a local static
    // thread-safe. The order is kept as far as the router, and fixed paths stand before parameter
    // paths of the same shape: /vente/nouvelle also fits /vente/:venteId with venteId =
    // "nouvelle", so a new fixed path belongs above its parameter sibling. Each builder returns a
    // new widget made with the container only, so no parent is set here.
    static const std::vector<RouteApplication> table{
        routeSimple(u"/login"_s, Portail::sans, [](Conteneur& c) { return new LoginScreen(c); }),
        routeSimple(u"/register"_s, Portail::sans, [](Conteneur& c) { return new RegisterScreen(c); }),
        routeSimple(u"/creation-boutique"_s, Portail::sans,
                    [](Conteneur& c) { return new CreateShopScreen(c); }),
        routeSimple(u"/boutiques/nouvelle"_s, Portail::sans,
                    [](Conteneur& c) { return new CreateShopScreen(c); }),
        routeSimple(u"/dashboard"_s, Portail::avec, [](Conteneur& c) { return new DashboardScreen(c); }),
        routeSimple(u"/mon-profil"_s, Portail::sans, [](Conteneur& c) { return new MyProfileScreen(c); }),
        routeSimple(u"/compte-desactive"_s, Portail::sans,
                    [](Conteneur& c) { return new CompteDesactiveScreen(c); }),
        routeSimple(u"/reinitialiser-boutique"_s, Portail::sans,
                    [](Conteneur& c) { return new ReinitialiserBoutiqueScreen(c); }),
        routeSimple(u"/mentions-legales"_s, Portail::sans,
                    [](Conteneur& c) { return new MentionsLegalesScreen(c); }),
        routeSimple(u"/admin/devises"_s, Portail::sans, [](Conteneur& c) { return new DevisesScreen(c); }),
        routeSimple(u"/admin/secteurs-activite"_s, Portail::sans,
                    [](Conteneur& c) { return new SecteursActiviteScreen(c); }),
        routeSimple(u"/admin/pays"_s, Portail::sans, [](Conteneur& c) { return new PaysScreen(c); }),
        routeSimple(u"/articles"_s, Portail::avec, [](Conteneur& c) { return new ArticlesListScreen(c); }),
        routeSimple(u"/articles/nouveau"_s, Portail::sans,
                    [](Conteneur& c) { return new CreateArticleScreen(c, std::nullopt); }),
        routeExtra<AppArticle>(
            u"/articles/:articleId/edition"_s, Portail::sans,
            [](Conteneur& c, const AppArticle& a) { return new CreateArticleScreen(c, a); }),
        routeSimple(u"/demo-catalogue"_s, Portail::sans,
                    [](Conteneur& c) { return new CatalogDemoScreen(c); }),
        routeParType<AppDevis, AppBonCommandeClient, AppRdv>(
            u"/vente/nouvelle"_s, Portail::avec,
            [](Conteneur& c, const AppDevis* d, const AppBonCommandeClient* bc, const AppRdv* r) {
                // Each pointer is tested on its own, so a sale can start from a quote, a customer
                // order or an appointment, and with no extra all three are nullopt and the form
                // starts without a source. The objects are copied into optionals, so the screen
                // does not depend on how long the extra lives. The order is quote, order,
                // appointment.
                return new CreateVenteScreen(c, d ? std::optional(*d) : std::nullopt,
                                             bc ? std::optional(*bc) : std::nullopt,
                                             r ? std::optional(*r) : std::nullopt);
            }),
        routeChemin(u"/vente/:venteId"_s, Portail::sans,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // Only the id travels, so the location is enough to open the sale:
                        // /vente/V12 gives venteId = "V12". The key must be spelled exactly as the
                        // placeholder in the pattern.
                        return new VenteDetailScreen(c, e.parametre(u"venteId"_s));
                    }),
        routeSimple(u"/ventes"_s, Portail::avec, [](Conteneur& c) { return new VentesListScreen(c); }),
        routeChemin(u"/avoirs/:avoirId"_s, Portail::sans,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // Same scheme as the sale detail: /avoirs/A3 gives "A3", and the screen
                        // has to obtain the rest itself from that id.
                        return new AvoirDetailScreen(c, e.parametre(u"avoirId"_s));
                    }),
        routeSimple(u"/parametres-caisse"_s, Portail::avec,
                    [](Conteneur& c) { return new ParametresCaisseScreen(c); }),
        routeSimple(u"/historique-sessions-caisse"_s, Portail::sans,
                    [](Conteneur& c) { return new HistoriqueSessionsCaisseScreen(c); }),
        routeExtra<AppSessionCaisse>(
            u"/sessions-caisse/:id"_s, Portail::sans,
            [](Conteneur& c, const AppSessionCaisse& s) { return new DetailSessionCaisseScreen(c, s); }),
        routeSimple(u"/facturation-impression"_s, Portail::avec,
                    [](Conteneur& c) { return new InfosFacturationScreen(c); }),
        routeSimple(u"/imprimante-thermique"_s, Portail::avec,
                    [](Conteneur& c) { return new AppairageImprimanteScreen(c); }),
        routeSimple(u"/emplacements"_s, Portail::avec,
                    [](Conteneur& c) { return new EmplacementsListScreen(c); }),
        routeSimple(u"/emplacements/nouveau"_s, Portail::sans,
                    [](Conteneur& c) { return new CreateEmplacementScreen(c); }),
        routeExtraOuAucun<AppEmplacement>(u"/emplacements/:emplacementId/edition"_s, Portail::sans,
                                          [](Conteneur& c, const AppEmplacement* e) {
                                              // With an AppEmplacement the screen gets a copy to
                                              // edit; without one it gets nullopt. The
                                              // emplacementId of the path is not passed on, so a
                                              // caller that wants to edit an existing location has
                                              // to send the object as the extra.
                                              return new CreateEmplacementScreen(
                                                  c, e ? std::optional<AppEmplacement>(*e) : std::nullopt);
                                          }),
        routeSimple(u"/entree-rapide"_s, Portail::avec,
                    [](Conteneur& c) { return new CreateEntreeRapideScreen(c); }),
        routeTextesArticle(u"/articles/:articleId/mouvements"_s,
                           [](Conteneur& c, QString id, QString nom) {
                               // The lambda owns both strings, as they are by-value parameters, so
                               // they can be moved into the screen instead of being copied once
                               // more. routeTextesArticle has already checked that the two keys
                               // were there.
                               return new MouvementsStockScreen(c, std::move(id), std::move(nom));
                           }),
        routeTextesArticle(u"/articles/:articleId/lots"_s,
                           [](Conteneur& c, QString id, QString nom) {
                               // Opened with the same map as the stock movements, so a caller can
                               // pass one set of texts to either route; only the last path segment
                               // differs, lots instead of mouvements.
                               return new LotsArticleScreen(c, std::move(id), std::move(nom));
                           }),
        routeSimple(u"/inventaires/nouveau"_s, Portail::avec,
                    [](Conteneur& c) { return new CreateInventaireScreen(c); }),
        routeExtra<QString>(
            u"/inventaires/:inventaireId/comptage"_s, Portail::sans,
            [](Conteneur& c, const QString& id) { return new ComptageInventaireScreen(c, id); }),
        routeExtra<QString>(
            u"/inventaires/:inventaireId/ecarts"_s, Portail::sans,
            [](Conteneur& c, const QString& id) { return new EcartsInventaireScreen(c, id); }),
        routeSimple(u"/inventaires"_s, Portail::avec,
                    [](Conteneur& c) { return new InventairesListScreen(c); }),
        routeSimple(u"/sortie-stock"_s, Portail::avec,
                    [](Conteneur& c) { return new CreateSortieStockScreen(c); }),
        routeSimple(u"/transfert-intra"_s, Portail::avec,
                    [](Conteneur& c) { return new CreateTransfertIntraScreen(c); }),
        routeSimple(u"/productions"_s, Portail::avec,
                    [](Conteneur& c) { return new ProductionsListScreen(c); }),
        routeSimple(u"/productions/nouvelle"_s, Portail::avec,
                    [](Conteneur& c) { return new CreateProductionScreen(c); }),
        routeChemin(u"/productions/:productionId"_s, Portail::avec,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // Unlike the sale and credit note details, this one is behind the gate.
                        // /productions/nouvelle has the same shape as this pattern, which is why
                        // it is listed above it.
                        return new ProductionDetailScreen(c, e.parametre(u"productionId"_s));
                    }),
        routeChemin(u"/productions/:productionId/analyse"_s, Portail::avec,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // The extra segment keeps this pattern apart from the detail:
                        // /productions/P7 opens the detail and /productions/P7/analyse the
                        // analysis, both with productionId = "P7".
                        return new ProductionAnalyseScreen(c, e.parametre(u"productionId"_s));
                    }),
        routeSimple(u"/fournisseurs"_s, Portail::avec,
                    [](Conteneur& c) { return new FournisseursListScreen(c); }),
        routeSimple(u"/employes"_s, Portail::avec, [](Conteneur& c) { return new EmployeesListScreen(c); }),
        routeSimple(u"/fournisseurs/nouveau"_s, Portail::sans,
                    [](Conteneur& c) { return new CreateFournisseurScreen(c); }),
        routeExtra<AppFournisseur>(
            u"/fournisseurs/:fournisseurId/edition"_s, Portail::sans,
            [](Conteneur& c, const AppFournisseur& f) { return new CreateFournisseurScreen(c, f); }),
        routeSimple(u"/bons-commande"_s, Portail::avec,
                    [](Conteneur& c) { return new BonsCommandeListScreen(c); }),
        routeSimple(u"/bons-commande/nouveau"_s, Portail::sans,
                    [](Conteneur& c) { return new CreateBonCommandeScreen(c); }),
        routeExtraOuAucun<AppBonCommande>(u"/bons-commande/:bcId"_s, Portail::sans,
                                          [](Conteneur& c, const AppBonCommande* bc) {
                                              // The order comes from the extra alone, as bcId is
                                              // not read here. Without an AppBonCommande the
                                              // screen receives nullopt, so a caller opening an
                                              // existing order must pass the object and not just
                                              // build the path.
                                              return new CreateBonCommandeScreen(c, bc ? std::optional(*bc)
                                                                                       : std::nullopt);
                                          }),
        routeExtra<AppBonCommande>(
            u"/bons-commande/:bcId/reception"_s, Portail::sans,
            [](Conteneur& c, const AppBonCommande& bc) { return new CreateReceptionScreen(c, bc); }),
        routeSimple(u"/receptions"_s, Portail::avec,
                    [](Conteneur& c) { return new ReceptionsListScreen(c); }),
        routeExtra<AppReception>(
            u"/receptions/:receptionId"_s, Portail::sans,
            [](Conteneur& c, const AppReception& r) { return new ReceptionDetailScreen(c, r); }),
        routeSimple(u"/reapprovisionnement"_s, Portail::avec,
                    [](Conteneur& c) { return new ReapprovisionnementListScreen(c); }),
        routeChemin(u"/fournisseurs/:fournisseurId/dette"_s, Portail::avec,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // Needs only the id, whereas the edition route of the same supplier
                        // requires a whole AppFournisseur as its extra. The debt page can
                        // therefore be reached from any place that knows fournisseurId.
                        return new DetteFournisseurScreen(c, e.parametre(u"fournisseurId"_s));
                    }),
        routeSimple(u"/dettes-fournisseurs"_s, Portail::avec,
                    [](Conteneur& c) { return new DettesFournisseursListScreen(c); }),
        routeExtraOuAucun<AppDevis>(u"/devis/nouveau"_s, Portail::avec,
                                    [](Conteneur& c, const AppDevis* d) {
                                        // A quote passed as the extra is copied into the form;
                                        // with no extra the form opens with nullopt. The route is
                                        // placed above /devis/:devisId, which would also fit it
                                        // with devisId = "nouveau".
                                        return new CreateDevisScreen(c, d ? std::optional(*d) : std::nullopt);
                                    }),
        routeSimple(u"/devis"_s, Portail::avec, [](Conteneur& c) { return new DevisListScreen(c); }),
        routeChemin(u"/devis/:devisId"_s, Portail::sans,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // Takes the id from the path, not an AppDevis, so the screen is not handed
                        // a copy that the caller may have read some time ago.
                        return new DevisDetailScreen(c, e.parametre(u"devisId"_s));
                    }),
        routeParType<AppBonCommandeClient, AppDevis, BcPrefillDemandeCatalogue>(
            u"/bons-commande-clients/nouveau"_s, Portail::avec,
            [](Conteneur& c, const AppBonCommandeClient* bc, const AppDevis* d,
               const BcPrefillDemandeCatalogue* p) {
                // The type list, the lambda's parameters and the constructor all follow the same
                // order here: customer order, quote, catalogue request. It differs from
                // /vente/nouvelle, where the quote comes first, so arguments should not be carried
                // over from one to the other. With none of the three, the form gets three nullopt
                // values.
                return new CreateBcClientScreen(c, bc ? std::optional(*bc) : std::nullopt,
                                                d ? std::optional(*d) : std::nullopt,
                                                p ? std::optional(*p) : std::nullopt);
            }),
        routeSimple(u"/bons-commande-clients"_s, Portail::avec,
                    [](Conteneur& c) { return new BonsCommandeClientsListScreen(c); }),
        routeChemin(u"/bons-commande-clients/:bcClientId"_s, Portail::sans,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // The placeholder is bcClientId, not the bcId used by supplier orders; the
                        // two families of routes have separate patterns and separate screens.
                        return new BcClientDetailScreen(c, e.parametre(u"bcClientId"_s));
                    }),
        routeParType<ClientPrefillDemandeCatalogue>(
            u"/clients/nouveau"_s, Portail::avec,
            [](Conteneur& c, const ClientPrefillDemandeCatalogue* prefill) {
                // The first argument is the client id, left as nullopt because this route creates
                // a client. The second is the optional prefill from a catalogue request, copied so
                // that the form owns its data.
                return new CreateClientScreen(c, std::nullopt,
                                              prefill ? std::optional(*prefill) : std::nullopt);
            }),
        routeSimple(u"/clients"_s, Portail::avec, [](Conteneur& c) { return new ClientsListScreen(c); }),
        routeChemin(u"/clients/:clientId"_s, Portail::avec,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // The same screen as /clients/nouveau, this time with an id as its first
                        // argument and no prefill. /clients/C5 passes "C5"; the fixed path
                        // /clients/nouveau is listed before this one so that it is met first.
                        return new CreateClientScreen(c, e.parametre(u"clientId"_s));
                    }),
        routeSimple(u"/client/login"_s, Portail::sans, [](Conteneur& c) { return new ClientLoginScreen(c); }),
        routeSimple(u"/client/creer-compte"_s, Portail::sans,
                    [](Conteneur& c) { return new ClientCreerCompteScreen(c); }),
        routeSimple(u"/espace-client"_s, Portail::sans,
                    [](Conteneur& c) { return new EspaceClientScreen(c); }),
        routeSimple(u"/creances"_s, Portail::avec, [](Conteneur& c) { return new CreancesListScreen(c); }),
        routeChemin(u"/creances/:clientId"_s, Portail::avec,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // The key is the client's id, not that of a single debt: /creances/C5 and
                        // /clients/C5 refer to the same client through two different screens.
                        return new CreanceDetailScreen(c, e.parametre(u"clientId"_s));
                    }),
        routeSimple(u"/admin/liaison-clients"_s, Portail::sans,
                    [](Conteneur& c) { return new AdminLiaisonClientsScreen(c); }),
        routeSimple(u"/agenda-boutique"_s, Portail::avec,
                    [](Conteneur& c) { return new AgendaBoutiqueScreen(c); }),
        routeSimple(u"/mon-agenda"_s, Portail::avec, [](Conteneur& c) { return new AgendaEmployeScreen(c); }),
        routeParType<QDateTime, AppLigneForfaitDisponible, RdvPrefillDemandeCatalogue>(
            u"/rdv/nouveau"_s, Portail::avec,
            [](Conteneur& c, const QDateTime* d, const AppLigneForfaitDisponible* l,
               const RdvPrefillDemandeCatalogue* p) {
                // An appointment can start from a date, an available package line or a catalogue
                // request. Each is optional and tested separately, so the plain location opens the
                // form with three nullopt values. The extra is recognised by its type, so a date
                // has to be sent as a QDateTime and not as text.
                return new CreateRdvScreen(c, d ? std::optional(*d) : std::nullopt,
                                           l ? std::optional(*l) : std::nullopt,
                                           p ? std::optional(*p) : std::nullopt);
            }),
        routeSimple(u"/indisponibilites"_s, Portail::avec,
                    [](Conteneur& c) { return new IndisponibilitesScreen(c); }),
        routeChemin(u"/rdv/:rdvId"_s, Portail::sans,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // The detail is outside the gate although the creation form is behind it.
                        // /rdv/nouveau fits this pattern as well, with rdvId = "nouveau", and so
                        // stands above it in the table.
                        return new RdvDetailScreen(c, e.parametre(u"rdvId"_s));
                    }),
        routeExtraOuAucun<AppRdv>(u"/contrats/nouveau"_s, Portail::avec,
                                  [](Conteneur& c, const AppRdv* rdv) {
                                      // The contract may start from an appointment. The AppRdv is
                                      // copied when present and nullopt is passed when absent, so
                                      // both ways of opening the form go through the same
                                      // constructor.
                                      return new CreateContratScreen(c, rdv ? std::optional(*rdv)
                                                                            : std::nullopt);
                                  }),
        routeSimple(u"/contrats"_s, Portail::avec, [](Conteneur& c) { return new ContratsListScreen(c); }),
        routeChemin(u"/contrats/:contratId"_s, Portail::sans,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // Reads the id that follows /contrats/, so /contrats/K4 passes "K4". The
                        // entry stays below /contrats/nouveau, which has the same number of
                        // segments.
                        return new ContratDetailScreen(c, e.parametre(u"contratId"_s));
                    }),
        routeSimple(u"/top-prestations"_s, Portail::avec,
                    [](Conteneur& c) { return new TopPrestationsScreen(c); }),
        routeSimple(u"/prestations"_s, Portail::avec,
                    [](Conteneur& c) { return new PrestationsListScreen(c); }),
        routeChemin(u"/prestations/:prestationId"_s, Portail::avec,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // No extra is needed: prestationId is all the screen receives besides the
                        // container. This detail is behind the gate, like the production detail.
                        return new PrestationDetailScreen(c, e.parametre(u"prestationId"_s));
                    }),
        routeChemin(u"/prestations/:prestationId/analyse"_s, Portail::avec,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // Shares its parameter name with the detail above; /prestations/S2/analyse
                        // passes "S2". If the placeholder is renamed in the pattern, the key read
                        // here has to change with it.
                        return new PrestationAnalyseScreen(c, e.parametre(u"prestationId"_s));
                    }),
        routeSimple(u"/charges"_s, Portail::avec, [](Conteneur& c) { return new ChargesListScreen(c); }),
        routeSimple(u"/charges/nouvelle"_s, Portail::avec,
                    [](Conteneur& c) { return new CreateChargeScreen(c); }),
        routeExtraOuAucun<AppCharge>(u"/charges/:chargeId"_s, Portail::avec,
                                     [](Conteneur& c, const AppCharge* charge) {
                                         // The charge to edit comes from the extra and chargeId is
                                         // not read, so the caller must send the AppCharge to work
                                         // on an existing one. With no extra the form receives
                                         // nullopt. /charges/nouvelle stands above this entry
                                         // because it also fits the pattern.
                                         return new CreateChargeScreen(
                                             c, charge ? std::optional<AppCharge>(*charge) : std::nullopt);
                                     }),
        routeSimple(u"/finance"_s, Portail::avec,
                    [](Conteneur& c) { return new TableauBordFinancierScreen(c); }),
        routeSimple(u"/finance/analyse"_s, Portail::avec,
                    [](Conteneur& c) { return new AnalyseFinanciereScreen(c); }),
        routeSimple(u"/pertes"_s, Portail::avec, [](Conteneur& c) { return new PertesScreen(c); }),
        routeSimple(u"/articles-dormants"_s, Portail::avec,
                    [](Conteneur& c) { return new ArticlesDormantsScreen(c); }),
        routeSimple(u"/lots-peremption"_s, Portail::avec,
                    [](Conteneur& c) { return new LotsPeremptionScreen(c); }),
        routeSimple(u"/objectifs"_s, Portail::avec, [](Conteneur& c) { return new ObjectifsListScreen(c); }),
        routeSimple(u"/objectifs/nouveau"_s, Portail::avec,
                    [](Conteneur& c) { return new CreateObjectifScreen(c); }),
        routeSimple(u"/tresorerie/nouveau"_s, Portail::avec,
                    [](Conteneur& c) { return new CreateMouvementTresorerieScreen(c); }),
        routeSimple(u"/tresorerie"_s, Portail::avec, [](Conteneur& c) { return new TresorerieScreen(c); }),
        routeSimple(u"/employes/nouveau"_s, Portail::sans,
                    [](Conteneur& c) { return new CreateEmployeeScreen(c); }),
        routeSimple(u"/employes/invitations-envoyees"_s, Portail::sans,
                    [](Conteneur& c) { return new InvitationsEnvoyeesScreen(c); }),
        routeExtra<AppEmploye>(
            u"/employes/:employeId/edition"_s, Portail::sans,
            [](Conteneur& c, const AppEmploye& e) { return new EditEmployeeScreen(c, e); }),
        routeChemin(u"/invitation-collaborateur/:invitationId"_s, Portail::sans,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // Outside the gate, with the id as its only input, so a location that
                        // carries the invitation id is enough to open the page and no object has
                        // to be passed by a previous screen.
                        return new InvitationCollaborateurScreen(c, e.parametre(u"invitationId"_s));
                    }),
        routeSimple(u"/journal-activite"_s, Portail::sans,
                    [](Conteneur& c) { return new JournalActiviteScreen(c); }),
        routeSimple(u"/notifications"_s, Portail::avec,
                    [](Conteneur& c) { return new NotificationsScreen(c); }),
        routeDrapeau(u"/informations"_s, Portail::sans, false,
                     [](Conteneur& c, bool reseau) { return new EspaceInformationsScreen(c, reseau); }),
        routeDrapeau(u"/reseau/informations"_s, Portail::sans, true,
                     [](Conteneur& c, bool reseau) { return new EspaceInformationsScreen(c, reseau); }),
        routeDrapeau(u"/centre-aide"_s, Portail::sans, false,
                     [](Conteneur& c, bool reseau) { return new CentreAideScreen(c, reseau); }),
        routeDrapeau(u"/reseau/centre-aide"_s, Portail::sans, true,
                     [](Conteneur& c, bool reseau) { return new CentreAideScreen(c, reseau); }),
        routeSimple(u"/admin/informations"_s, Portail::sans,
                    [](Conteneur& c) { return new GestionInformationsScreen(c); }),
        routeSimple(u"/admin/centre-aide"_s, Portail::sans,
                    [](Conteneur& c) { return new GestionCentreAideScreen(c); }),
        routeSimple(u"/admin/forfaits"_s, Portail::sans, [](Conteneur& c) { return new ForfaitsScreen(c); }),
        routeSimple(u"/admin/addons-forfait"_s, Portail::sans,
                    [](Conteneur& c) { return new AddonsForfaitScreen(c); }),
        routeSimple(u"/admin/assigner-forfait"_s, Portail::sans,
                    [](Conteneur& c) { return new AssignerForfaitScreen(c); }),
        routeSimple(u"/mon-forfait"_s, Portail::avec, [](Conteneur& c) { return new MonForfaitScreen(c); }),
        routeSimple(u"/admin/recharger-credit-talvo"_s, Portail::sans,
                    [](Conteneur& c) { return new RechargerCreditTalvoScreen(c); }),
        routeSimple(u"/admin/envoyer-credit-dette"_s, Portail::sans,
                    [](Conteneur& c) { return new EnvoyerCreditDetteScreen(c); }),
        routeSimple(u"/admin/dettes-credit-talvo"_s, Portail::sans,
                    [](Conteneur& c) { return new DettesCreditTalvoScreen(c); }),
        routeChemin(u"/admin/dettes-credit-talvo/:detteId"_s, Portail::sans,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // This route and /reseau/mes-dettes/:detteId both name their parameter
                        // detteId but build different screens, so the prefix of the location
                        // decides which view of a debt is opened.
                        return new DetailDetteCreditTalvoScreen(c, e.parametre(u"detteId"_s));
                    }),
        routeSimple(u"/mon-wallet-boutique"_s, Portail::avec,
                    [](Conteneur& c) { return new MonWalletBoutiqueScreen(c); }),
        routeSimple(u"/reseau/mes-dettes"_s, Portail::sans,
                    [](Conteneur& c) { return new MesDettesScreen(c); }),
        routeChemin(u"/reseau/mes-dettes/:detteId"_s, Portail::sans,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // The network counterpart of the admin debt detail: /reseau/mes-dettes/D9
                        // passes "D9" to DetailMaDetteScreen. The list page has one segment fewer
                        // and so cannot be confused with it.
                        return new DetailMaDetteScreen(c, e.parametre(u"detteId"_s));
                    }),
        routeSimple(u"/reseau"_s, Portail::sans, [](Conteneur& c) { return new ReseauHomeScreen(c); }),
        routeSimple(u"/parrainage"_s, Portail::avec,
                    [](Conteneur& c) { return new ParrainageBoutiqueScreen(c); }),
        routeSimple(u"/config-reseau"_s, Portail::sans,
                    [](Conteneur& c) { return new ConfigReseauScreen(c); }),
        routeSimple(u"/reseau/bareme"_s, Portail::sans,
                    [](Conteneur& c) { return new BaremeReseauScreen(c); }),
        routeSimple(u"/reseau/collaborateurs"_s, Portail::sans,
                    [](Conteneur& c) { return new CollaborateursDealerListeScreen(c); }),
        routeSimple(u"/reseau/collaborateurs/nouveau"_s, Portail::sans,
                    [](Conteneur& c) { return new CollaborateurDealerCreerScreen(c); }),
        routeParType<AppCollaborateurDealer>(u"/reseau/collaborateurs/:collaborateurId"_s, Portail::sans,
                                             [](Conteneur& c, const AppCollaborateurDealer* collaborateur) {
                                                 // The pointer is null when no AppCollaborateurDealer
                                                 // came with the navigation, and the screen must then
                                                 // cope with nullopt, since collaborateurId is not
                                                 // passed to it. The fixed path ending in nouveau is
                                                 // placed above, as it has the same shape.
                                                 return new CollaborateurDealerDetailScreen(
                                                     c, collaborateur ? std::optional(*collaborateur)
                                                                      : std::nullopt);
                                             }),
        routeSimple(u"/collaborateur-dealer"_s, Portail::sans,
                    [](Conteneur& c) { return new CollaborateurDealerAccueilScreen(c); }),
        routeSimple(u"/collaborateur-dealer/distribuer"_s, Portail::sans,
                    [](Conteneur& c) { return new CollaborateurDealerDistribuerScreen(c); }),
        routeSimple(u"/admin/candidatures-dealer"_s, Portail::sans,
                    [](Conteneur& c) { return new CandidaturesDealerScreen(c); }),
        routeSimple(u"/admin/candidatures-dealer-reseau"_s, Portail::sans,
                    [](Conteneur& c) { return new CandidaturesDealerReseauScreen(c); }),
        routeSimple(u"/admin/parcours-dealer"_s, Portail::sans,
                    [](Conteneur& c) { return new ConfigParcoursDealerScreen(c); }),
        routeSimple(u"/admin/dealers-valides"_s, Portail::sans,
                    [](Conteneur& c) { return new DealersValidesScreen(c); }),
        routeSimple(u"/admin/banque-questions"_s, Portail::sans,
                    [](Conteneur& c) { return new BanqueQuestionsExamenScreen(c); }),
        routeSimple(u"/admin/config-examen"_s, Portail::sans,
                    [](Conteneur& c) { return new ConfigExamenDealerScreen(c); }),
        routeSimple(u"/admin/validation-candidats"_s, Portail::sans,
                    [](Conteneur& c) { return new ValidationCandidatsScreen(c); }),
        routeSimple(u"/reseau/attente"_s, Portail::sans,
                    [](Conteneur& c) { return new EspaceAttenteReseauScreen(c); }),
        routeSimple(u"/reseau/contrat"_s, Portail::sans,
                    [](Conteneur& c) { return new ContratDealerScreen(c); }),
        routeSimple(u"/reseau/preselectionne"_s, Portail::sans,
                    [](Conteneur& c) { return new EspaceCandidatPreselectionneScreen(c); }),
        routeSimple(u"/reseau/examen"_s, Portail::sans,
                    [](Conteneur& c) { return new ExamenDealerScreen(c); }),
        routeExtra<QMap<QString, QVariant>>(u"/reseau/examen/resultat"_s, Portail::sans,
                                            [](Conteneur& c, const QMap<QString, QVariant>& resultat) {
                                                // The extra must be a QMap of QString to QVariant,
                                                // which is the type Qt also calls QVariantMap. The
                                                // whole map goes to the screen and its keys are not
                                                // checked here, unlike in routeTextesArticle, so the
                                                // screen is the place that deals with an absent
                                                // entry.
                                                return new ResultatExamenDealerScreen(c, resultat);
                                            }),
        routeSimple(u"/admin"_s, Portail::sans, [](Conteneur& c) { return new AdminHomeScreen(c); }),
        routeSimple(u"/admin/compte-administration"_s, Portail::sans,
                    [](Conteneur& c) { return new CompteAdministrationScreen(c); }),
        routeSimple(u"/admin/compte-supra-admin"_s, Portail::sans,
                    [](Conteneur& c) { return new CompteSupraAdminScreen(c); }),
        routeSimple(u"/admin/toutes-les-boutiques"_s, Portail::sans,
                    [](Conteneur& c) { return new ToutesLesBoutiquesScreen(c); }),
        routeSimple(u"/admin/admins-delegues"_s, Portail::sans,
                    [](Conteneur& c) { return new AdminsDeleguesScreen(c); }),
        routeSimple(u"/centre-export"_s, Portail::sans,
                    [](Conteneur& c) { return new CentreExportScreen(c); }),
        routeSimple(u"/admin/centre-export"_s, Portail::sans,
                    [](Conteneur& c) { return new CentreExportAdminScreen(c); }),
        routeSimple(u"/catalogue-public"_s, Portail::avec,
                    [](Conteneur& c) { return new CataloguePublicScreen(c); }),
        routeSimple(u"/commande-sur-place"_s, Portail::avec,
                    [](Conteneur& c) { return new CommandeSurPlaceScreen(c); }),
        routeSimple(u"/demandes-catalogue"_s, Portail::avec,
                    [](Conteneur& c) { return new DemandesCatalogueListScreen(c); }),
        routeChemin(u"/demandes-catalogue/:demandeId"_s, Portail::avec,
                    [](Conteneur& c, const EtatNavigation& e) {
                        // Behind the gate like its list page. Only demandeId is passed; the
                        // prefill objects made from a catalogue request belong to the creation
                        // routes for clients, customer orders and appointments.
                        return new DemandeCatalogueDetailScreen(c, e.parametre(u"demandeId"_s));
                    }),
    };
    // Returned by reference to the static, so callers may keep references to its entries for the
    // rest of the program, and the const keeps them from changing what others see.
    return table;
}

// Tells whether a pattern has an entry in the table. It compares patterns, not locations:
// "/vente/:venteId" gives true, but "/vente/V12" gives false because no parameter is matched here.
bool routeEnregistree(const QString& motif)
{
    // Looks at the shared table, not at a table passed to routesPour, so routes built from another
    // table are not seen.
    const std::vector<RouteApplication>& table = tableRoutes();
    // A linear search that stops at the first equal pattern. The comparison is exact and
    // case-sensitive, so "/Login" or "/login/" is not found although "/login" is; an empty string
    // gives false, as no entry has an empty pattern.
    return std::any_of(table.begin(), table.end(),
                       [&](const RouteApplication& r) { return r.motif == motif; });
}

// Turns table entries into routes bound to one container. The container is kept by reference
// inside every builder, so it must outlive the routes; the table is only read during the call and
// may be destroyed afterwards.
std::vector<Route> routesPour(Conteneur& conteneur, const std::vector<RouteApplication>& table)
{
    // A new vector at each call, so two containers can each have their own routes from the same
    // table.
    std::vector<Route> routes;
    // The final size is known, one route for each entry, so the vector never reallocates while it
    // is filled.
    routes.reserve(table.size());
    // Goes through the entries in order and keeps them all: nothing is sorted, merged or dropped,
    // so a pattern that appears twice in the table also appears twice in the result.
    for (const RouteApplication& r : table) {
        // A copy of the builder for the lambda to own. Capturing r instead would leave a dangling
        // reference once a temporary table is gone.
        auto construire = r.construire;
        // Adapts the two-argument builder to the router's one-argument form by fixing the
        // container. The last field turns the gate choice into a flag: Portail::avec gives true
        // and Portail::sans gives false. appRouterProvider installs the wrapper for gated pages,
        // so the screens in the table do not create the gate themselves.
        routes.push_back(Route{
            r.motif, [&conteneur, construire](const EtatNavigation& e) { return construire(conteneur, e); },
            r.portail == Portail::avec});
    }
    // Holds exactly table.size() routes; an empty table gives an empty vector.
    return routes;
}

// Builds a simple page that shows the requested location under an application bar.
// appRouterProvider installs it as the page for unknown locations, so its signature has to stay
// compatible with definirPageInconnue.
QWidget* cadreEmplacement(const EtatNavigation& etat)
{
    // Created without a parent, so whoever receives the page must give it one or delete it. The
    // bar and the label are its children and are destroyed with it.
    auto* cadre = new QWidget;
    // The object name lets the page be found with findChild or targeted by a style sheet, so a
    // change here must be carried over to any code that uses the name.
    cadre->setObjectName(u"cadreEmplacement"_s);
    // Passing cadre to the constructor installs the layout on it at once, and the widget then owns
    // the layout.
    auto* disposition = new QVBoxLayout(cadre);
    // Removes the style's default margins so that the bar reaches the edges of the page.
    disposition->setContentsMargins(0, 0, 0, 0);
    // The bar has an empty title, as the page has no name of its own, and is added first so that
    // it stays at the top.
    disposition->addWidget(new BarreApplication(QString(), cadre));
    // Shows the location as it stands in the navigation state, which makes it clear which path led
    // here.
    auto* texte = new QLabel(etat.emplacement, cadre);
    // Named separately from the page, so the label's text can be read without depending on its
    // position in the layout.
    texte->setObjectName(u"texteCadreEmplacement"_s);
    // Centres the text both ways inside the label; this only shows vertically because the label is
    // stretched below.
    texte->setAlignment(Qt::AlignCenter);
    // The stretch factor of 1 gives the label the height left over by the bar, which was added
    // with the default factor of 0 and so does not compete for it.
    disposition->addWidget(texte, 1);
    // The page is complete and needs no later call; it keeps no reference to etat, because the
    // label has its own copy of the text.
    return cadre;
}
