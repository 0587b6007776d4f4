/*
 * Checks the application's route table in two ways. The first compares the registered routes with
 * a hand-kept list, matches sample locations against them, and reads the screen headers on disk to
 * find screens that have no route. The second builds a small table of label screens with the same
 * route helpers and runs a real router over it, to show how path parameters, extras, flags, the
 * gate and the fallback page reach a screen. Label texts carry the arguments, and one helper turns
 * the current screen into a string, so navigation cases can be written as plain data rows.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "app/presentation/router/app_routes.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"

using namespace Qt::StringLiterals;

namespace
{

// One expected row, filled by position in the list below, so the order of the fields is part of
// the format. All fields but the screen class are compared with the registered route; the class is
// used to tell a route whose screen is still to come from one that was forgotten.
struct RouteAttendue {
    // Also the key by which a registered route finds its row. Segments that begin with a colon are
    // parameters, as in "/vente/:venteId".
    QString motif;
    Portail portail;
    ArgumentsRoute arguments;
    // Type names compared as an ordered list, so swapping two of them fails. Rows without an extra
    // leave it empty, rows with a single extra name one type, and rows chosen by type may name
    // several.
    QStringList typesExtra;
    // Carries meaning for the flag routes, where two paths open the same screen: "/informations"
    // expects false and "/reseau/informations" expects true. The other rows keep it false.
    bool drapeau;
    // Must be spelled exactly like the class in the screen's header, since it is looked up among
    // the names read from the source tree. Several rows may share a class, as the creation and
    // edition routes of an article do.
    QString ecran;
};

using A = ArgumentsRoute;

// Every route of the application, in its order, with its gate, the way its screen takes its arguments
// and the screen's class. A route whose screen is not written yet is reported, not failed.
const std::vector<RouteAttendue>& routesAttendues()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The position of a row matters as well as its content: registered routes must appear in the
    // same relative order. Fixed paths stand ahead of the parameter paths that could catch them,
    // for example "/vente/nouvelle" before "/vente/:venteId". When a route is added to the
    // application, its row belongs at the matching position here, and the size checked in
    // tableConforme changes with it.
    static const std::vector<RouteAttendue> routes{
        {u"/login"_s, Portail::sans, A::aucun, {}, false, u"LoginScreen"_s},
        {u"/register"_s, Portail::sans, A::aucun, {}, false, u"RegisterScreen"_s},
        {u"/creation-boutique"_s, Portail::sans, A::aucun, {}, false, u"CreateShopScreen"_s},
        {u"/boutiques/nouvelle"_s, Portail::sans, A::aucun, {}, false, u"CreateShopScreen"_s},
        {u"/dashboard"_s, Portail::avec, A::aucun, {}, false, u"DashboardScreen"_s},
        {u"/mon-profil"_s, Portail::sans, A::aucun, {}, false, u"MyProfileScreen"_s},
        {u"/compte-desactive"_s, Portail::sans, A::aucun, {}, false, u"CompteDesactiveScreen"_s},
        {u"/reinitialiser-boutique"_s, Portail::sans, A::aucun, {}, false, u"ReinitialiserBoutiqueScreen"_s},
        {u"/mentions-legales"_s, Portail::sans, A::aucun, {}, false, u"MentionsLegalesScreen"_s},
        {u"/admin/devises"_s, Portail::sans, A::aucun, {}, false, u"DevisesScreen"_s},
        {u"/admin/secteurs-activite"_s, Portail::sans, A::aucun, {}, false, u"SecteursActiviteScreen"_s},
        {u"/admin/pays"_s, Portail::sans, A::aucun, {}, false, u"PaysScreen"_s},
        {u"/articles"_s, Portail::avec, A::aucun, {}, false, u"ArticlesListScreen"_s},
        {u"/articles/nouveau"_s, Portail::sans, A::aucun, {}, false, u"CreateArticleScreen"_s},
        {u"/articles/:articleId/edition"_s,
         Portail::sans,
         A::extra,
         {u"AppArticle"_s},
         false,
         u"CreateArticleScreen"_s},
        {u"/demo-catalogue"_s, Portail::sans, A::aucun, {}, false, u"CatalogDemoScreen"_s},
        {u"/vente/nouvelle"_s,
         Portail::avec,
         A::extraParType,
         {u"AppDevis"_s, u"AppBonCommandeClient"_s, u"AppRdv"_s},
         false,
         u"CreateVenteScreen"_s},
        {u"/vente/:venteId"_s, Portail::sans, A::chemin, {}, false, u"VenteDetailScreen"_s},
        {u"/ventes"_s, Portail::avec, A::aucun, {}, false, u"VentesListScreen"_s},
        {u"/avoirs/:avoirId"_s, Portail::sans, A::chemin, {}, false, u"AvoirDetailScreen"_s},
        {u"/parametres-caisse"_s, Portail::avec, A::aucun, {}, false, u"ParametresCaisseScreen"_s},
        {u"/historique-sessions-caisse"_s,
         Portail::sans,
         A::aucun,
         {},
         false,
         u"HistoriqueSessionsCaisseScreen"_s},
        {u"/sessions-caisse/:id"_s,
         Portail::sans,
         A::extra,
         {u"AppSessionCaisse"_s},
         false,
         u"DetailSessionCaisseScreen"_s},
        {u"/facturation-impression"_s, Portail::avec, A::aucun, {}, false, u"InfosFacturationScreen"_s},
        {u"/imprimante-thermique"_s, Portail::avec, A::aucun, {}, false, u"AppairageImprimanteScreen"_s},
        {u"/emplacements"_s, Portail::avec, A::aucun, {}, false, u"EmplacementsListScreen"_s},
        {u"/emplacements/nouveau"_s, Portail::sans, A::aucun, {}, false, u"CreateEmplacementScreen"_s},
        {u"/emplacements/:emplacementId/edition"_s,
         Portail::sans,
         A::extraOuAucun,
         {u"AppEmplacement"_s},
         false,
         u"CreateEmplacementScreen"_s},
        {u"/entree-rapide"_s, Portail::avec, A::aucun, {}, false, u"CreateEntreeRapideScreen"_s},
        {u"/articles/:articleId/mouvements"_s,
         Portail::sans,
         A::extra,
         {u"QMap<QString, QString>"_s},
         false,
         u"MouvementsStockScreen"_s},
        {u"/articles/:articleId/lots"_s,
         Portail::sans,
         A::extra,
         {u"QMap<QString, QString>"_s},
         false,
         u"LotsArticleScreen"_s},
        {u"/inventaires/nouveau"_s, Portail::avec, A::aucun, {}, false, u"CreateInventaireScreen"_s},
        {u"/inventaires/:inventaireId/comptage"_s,
         Portail::sans,
         A::extra,
         {u"QString"_s},
         false,
         u"ComptageInventaireScreen"_s},
        {u"/inventaires/:inventaireId/ecarts"_s,
         Portail::sans,
         A::extra,
         {u"QString"_s},
         false,
         u"EcartsInventaireScreen"_s},
        {u"/inventaires"_s, Portail::avec, A::aucun, {}, false, u"InventairesListScreen"_s},
        {u"/sortie-stock"_s, Portail::avec, A::aucun, {}, false, u"CreateSortieStockScreen"_s},
        {u"/transfert-intra"_s, Portail::avec, A::aucun, {}, false, u"CreateTransfertIntraScreen"_s},
        {u"/productions"_s, Portail::avec, A::aucun, {}, false, u"ProductionsListScreen"_s},
        {u"/productions/nouvelle"_s, Portail::avec, A::aucun, {}, false, u"CreateProductionScreen"_s},
        {u"/productions/:productionId"_s, Portail::avec, A::chemin, {}, false, u"ProductionDetailScreen"_s},
        {u"/productions/:productionId/analyse"_s,
         Portail::avec,
         A::chemin,
         {},
         false,
         u"ProductionAnalyseScreen"_s},
        {u"/fournisseurs"_s, Portail::avec, A::aucun, {}, false, u"FournisseursListScreen"_s},
        {u"/employes"_s, Portail::avec, A::aucun, {}, false, u"EmployeesListScreen"_s},
        {u"/fournisseurs/nouveau"_s, Portail::sans, A::aucun, {}, false, u"CreateFournisseurScreen"_s},
        {u"/fournisseurs/:fournisseurId/edition"_s,
         Portail::sans,
         A::extra,
         {u"AppFournisseur"_s},
         false,
         u"CreateFournisseurScreen"_s},
        {u"/bons-commande"_s, Portail::avec, A::aucun, {}, false, u"BonsCommandeListScreen"_s},
        {u"/bons-commande/nouveau"_s, Portail::sans, A::aucun, {}, false, u"CreateBonCommandeScreen"_s},
        {u"/bons-commande/:bcId"_s,
         Portail::sans,
         A::extraOuAucun,
         {u"AppBonCommande"_s},
         false,
         u"CreateBonCommandeScreen"_s},
        {u"/bons-commande/:bcId/reception"_s,
         Portail::sans,
         A::extra,
         {u"AppBonCommande"_s},
         false,
         u"CreateReceptionScreen"_s},
        {u"/receptions"_s, Portail::avec, A::aucun, {}, false, u"ReceptionsListScreen"_s},
        {u"/receptions/:receptionId"_s,
         Portail::sans,
         A::extra,
         {u"AppReception"_s},
         false,
         u"ReceptionDetailScreen"_s},
        {u"/reapprovisionnement"_s, Portail::avec, A::aucun, {}, false, u"ReapprovisionnementListScreen"_s},
        {u"/fournisseurs/:fournisseurId/dette"_s,
         Portail::avec,
         A::chemin,
         {},
         false,
         u"DetteFournisseurScreen"_s},
        {u"/dettes-fournisseurs"_s, Portail::avec, A::aucun, {}, false, u"DettesFournisseursListScreen"_s},
        {u"/devis/nouveau"_s, Portail::avec, A::extraOuAucun, {u"AppDevis"_s}, false, u"CreateDevisScreen"_s},
        {u"/devis"_s, Portail::avec, A::aucun, {}, false, u"DevisListScreen"_s},
        {u"/devis/:devisId"_s, Portail::sans, A::chemin, {}, false, u"DevisDetailScreen"_s},
        {u"/bons-commande-clients/nouveau"_s,
         Portail::avec,
         A::extraParType,
         {u"AppBonCommandeClient"_s, u"AppDevis"_s, u"BcPrefillDemandeCatalogue"_s},
         false,
         u"CreateBcClientScreen"_s},
        {u"/bons-commande-clients"_s, Portail::avec, A::aucun, {}, false, u"BonsCommandeClientsListScreen"_s},
        {u"/bons-commande-clients/:bcClientId"_s,
         Portail::sans,
         A::chemin,
         {},
         false,
         u"BcClientDetailScreen"_s},
        {u"/clients/nouveau"_s,
         Portail::avec,
         A::extraParType,
         {u"ClientPrefillDemandeCatalogue"_s},
         false,
         u"CreateClientScreen"_s},
        {u"/clients"_s, Portail::avec, A::aucun, {}, false, u"ClientsListScreen"_s},
        {u"/clients/:clientId"_s, Portail::avec, A::chemin, {}, false, u"CreateClientScreen"_s},
        {u"/client/login"_s, Portail::sans, A::aucun, {}, false, u"ClientLoginScreen"_s},
        {u"/client/creer-compte"_s, Portail::sans, A::aucun, {}, false, u"ClientCreerCompteScreen"_s},
        {u"/espace-client"_s, Portail::sans, A::aucun, {}, false, u"EspaceClientScreen"_s},
        {u"/creances"_s, Portail::avec, A::aucun, {}, false, u"CreancesListScreen"_s},
        {u"/creances/:clientId"_s, Portail::avec, A::chemin, {}, false, u"CreanceDetailScreen"_s},
        {u"/admin/liaison-clients"_s, Portail::sans, A::aucun, {}, false, u"AdminLiaisonClientsScreen"_s},
        {u"/agenda-boutique"_s, Portail::avec, A::aucun, {}, false, u"AgendaBoutiqueScreen"_s},
        {u"/mon-agenda"_s, Portail::avec, A::aucun, {}, false, u"AgendaEmployeScreen"_s},
        {u"/rdv/nouveau"_s,
         Portail::avec,
         A::extraParType,
         {u"QDateTime"_s, u"AppLigneForfaitDisponible"_s, u"RdvPrefillDemandeCatalogue"_s},
         false,
         u"CreateRdvScreen"_s},
        {u"/indisponibilites"_s, Portail::avec, A::aucun, {}, false, u"IndisponibilitesScreen"_s},
        {u"/rdv/:rdvId"_s, Portail::sans, A::chemin, {}, false, u"RdvDetailScreen"_s},
        {u"/contrats/nouveau"_s,
         Portail::avec,
         A::extraOuAucun,
         {u"AppRdv"_s},
         false,
         u"CreateContratScreen"_s},
        {u"/contrats"_s, Portail::avec, A::aucun, {}, false, u"ContratsListScreen"_s},
        {u"/contrats/:contratId"_s, Portail::sans, A::chemin, {}, false, u"ContratDetailScreen"_s},
        {u"/top-prestations"_s, Portail::avec, A::aucun, {}, false, u"TopPrestationsScreen"_s},
        {u"/prestations"_s, Portail::avec, A::aucun, {}, false, u"PrestationsListScreen"_s},
        {u"/prestations/:prestationId"_s, Portail::avec, A::chemin, {}, false, u"PrestationDetailScreen"_s},
        {u"/prestations/:prestationId/analyse"_s,
         Portail::avec,
         A::chemin,
         {},
         false,
         u"PrestationAnalyseScreen"_s},
        {u"/charges"_s, Portail::avec, A::aucun, {}, false, u"ChargesListScreen"_s},
        {u"/charges/nouvelle"_s, Portail::avec, A::aucun, {}, false, u"CreateChargeScreen"_s},
        {u"/charges/:chargeId"_s,
         Portail::avec,
         A::extraOuAucun,
         {u"AppCharge"_s},
         false,
         u"CreateChargeScreen"_s},
        {u"/finance"_s, Portail::avec, A::aucun, {}, false, u"TableauBordFinancierScreen"_s},
        {u"/finance/analyse"_s, Portail::avec, A::aucun, {}, false, u"AnalyseFinanciereScreen"_s},
        {u"/pertes"_s, Portail::avec, A::aucun, {}, false, u"PertesScreen"_s},
        {u"/articles-dormants"_s, Portail::avec, A::aucun, {}, false, u"ArticlesDormantsScreen"_s},
        {u"/lots-peremption"_s, Portail::avec, A::aucun, {}, false, u"LotsPeremptionScreen"_s},
        {u"/objectifs"_s, Portail::avec, A::aucun, {}, false, u"ObjectifsListScreen"_s},
        {u"/objectifs/nouveau"_s, Portail::avec, A::aucun, {}, false, u"CreateObjectifScreen"_s},
        {u"/tresorerie/nouveau"_s, Portail::avec, A::aucun, {}, false, u"CreateMouvementTresorerieScreen"_s},
        {u"/tresorerie"_s, Portail::avec, A::aucun, {}, false, u"TresorerieScreen"_s},
        {u"/employes"_s, Portail::avec, A::aucun, {}, false, u"EmployeesListScreen"_s},
        {u"/employes/nouveau"_s, Portail::sans, A::aucun, {}, false, u"CreateEmployeeScreen"_s},
        {u"/employes/invitations-envoyees"_s,
         Portail::sans,
         A::aucun,
         {},
         false,
         u"InvitationsEnvoyeesScreen"_s},
        {u"/employes/:employeId/edition"_s,
         Portail::sans,
         A::extra,
         {u"AppEmploye"_s},
         false,
         u"EditEmployeeScreen"_s},
        {u"/invitation-collaborateur/:invitationId"_s,
         Portail::sans,
         A::chemin,
         {},
         false,
         u"InvitationCollaborateurScreen"_s},
        {u"/journal-activite"_s, Portail::sans, A::aucun, {}, false, u"JournalActiviteScreen"_s},
        {u"/notifications"_s, Portail::avec, A::aucun, {}, false, u"NotificationsScreen"_s},
        {u"/informations"_s, Portail::sans, A::drapeau, {}, false, u"EspaceInformationsScreen"_s},
        {u"/reseau/informations"_s, Portail::sans, A::drapeau, {}, true, u"EspaceInformationsScreen"_s},
        {u"/centre-aide"_s, Portail::sans, A::drapeau, {}, false, u"CentreAideScreen"_s},
        {u"/reseau/centre-aide"_s, Portail::sans, A::drapeau, {}, true, u"CentreAideScreen"_s},
        {u"/admin/informations"_s, Portail::sans, A::aucun, {}, false, u"GestionInformationsScreen"_s},
        {u"/admin/centre-aide"_s, Portail::sans, A::aucun, {}, false, u"GestionCentreAideScreen"_s},
        {u"/admin/forfaits"_s, Portail::sans, A::aucun, {}, false, u"ForfaitsScreen"_s},
        {u"/admin/addons-forfait"_s, Portail::sans, A::aucun, {}, false, u"AddonsForfaitScreen"_s},
        {u"/admin/assigner-forfait"_s, Portail::sans, A::aucun, {}, false, u"AssignerForfaitScreen"_s},
        {u"/mon-forfait"_s, Portail::avec, A::aucun, {}, false, u"MonForfaitScreen"_s},
        {u"/admin/recharger-credit-talvo"_s,
         Portail::sans,
         A::aucun,
         {},
         false,
         u"RechargerCreditTalvoScreen"_s},
        {u"/admin/envoyer-credit-dette"_s, Portail::sans, A::aucun, {}, false, u"EnvoyerCreditDetteScreen"_s},
        {u"/admin/dettes-credit-talvo"_s, Portail::sans, A::aucun, {}, false, u"DettesCreditTalvoScreen"_s},
        {u"/admin/dettes-credit-talvo/:detteId"_s,
         Portail::sans,
         A::chemin,
         {},
         false,
         u"DetailDetteCreditTalvoScreen"_s},
        {u"/mon-wallet-boutique"_s, Portail::avec, A::aucun, {}, false, u"MonWalletBoutiqueScreen"_s},
        {u"/reseau/mes-dettes"_s, Portail::sans, A::aucun, {}, false, u"MesDettesScreen"_s},
        {u"/reseau/mes-dettes/:detteId"_s, Portail::sans, A::chemin, {}, false, u"DetailMaDetteScreen"_s},
        {u"/reseau"_s, Portail::sans, A::aucun, {}, false, u"ReseauHomeScreen"_s},
        {u"/parrainage"_s, Portail::avec, A::aucun, {}, false, u"ParrainageBoutiqueScreen"_s},
        {u"/config-reseau"_s, Portail::sans, A::aucun, {}, false, u"ConfigReseauScreen"_s},
        {u"/reseau/bareme"_s, Portail::sans, A::aucun, {}, false, u"BaremeReseauScreen"_s},
        {u"/reseau/collaborateurs"_s,
         Portail::sans,
         A::aucun,
         {},
         false,
         u"CollaborateursDealerListeScreen"_s},
        {u"/reseau/collaborateurs/nouveau"_s,
         Portail::sans,
         A::aucun,
         {},
         false,
         u"CollaborateurDealerCreerScreen"_s},
        {u"/reseau/collaborateurs/:collaborateurId"_s,
         Portail::sans,
         A::extraParType,
         {u"AppCollaborateurDealer"_s},
         false,
         u"CollaborateurDealerDetailScreen"_s},
        {u"/collaborateur-dealer"_s,
         Portail::sans,
         A::aucun,
         {},
         false,
         u"CollaborateurDealerAccueilScreen"_s},
        {u"/collaborateur-dealer/distribuer"_s,
         Portail::sans,
         A::aucun,
         {},
         false,
         u"CollaborateurDealerDistribuerScreen"_s},
        {u"/admin/candidatures-dealer"_s, Portail::sans, A::aucun, {}, false, u"CandidaturesDealerScreen"_s},
        {u"/admin/candidatures-dealer-reseau"_s,
         Portail::sans,
         A::aucun,
         {},
         false,
         u"CandidaturesDealerReseauScreen"_s},
        {u"/admin/parcours-dealer"_s, Portail::sans, A::aucun, {}, false, u"ConfigParcoursDealerScreen"_s},
        {u"/admin/dealers-valides"_s, Portail::sans, A::aucun, {}, false, u"DealersValidesScreen"_s},
        {u"/admin/banque-questions"_s, Portail::sans, A::aucun, {}, false, u"BanqueQuestionsExamenScreen"_s},
        {u"/admin/config-examen"_s, Portail::sans, A::aucun, {}, false, u"ConfigExamenDealerScreen"_s},
        {u"/admin/validation-candidats"_s,
         Portail::sans,
         A::aucun,
         {},
         false,
         u"ValidationCandidatsScreen"_s},
        {u"/reseau/attente"_s, Portail::sans, A::aucun, {}, false, u"EspaceAttenteReseauScreen"_s},
        {u"/reseau/contrat"_s, Portail::sans, A::aucun, {}, false, u"ContratDealerScreen"_s},
        {u"/reseau/preselectionne"_s,
         Portail::sans,
         A::aucun,
         {},
         false,
         u"EspaceCandidatPreselectionneScreen"_s},
        {u"/reseau/examen"_s, Portail::sans, A::aucun, {}, false, u"ExamenDealerScreen"_s},
        {u"/reseau/examen/resultat"_s,
         Portail::sans,
         A::extra,
         {u"QMap<QString, QVariant>"_s},
         false,
         u"ResultatExamenDealerScreen"_s},
        {u"/admin"_s, Portail::sans, A::aucun, {}, false, u"AdminHomeScreen"_s},
        {u"/admin/compte-administration"_s,
         Portail::sans,
         A::aucun,
         {},
         false,
         u"CompteAdministrationScreen"_s},
        {u"/admin/compte-supra-admin"_s, Portail::sans, A::aucun, {}, false, u"CompteSupraAdminScreen"_s},
        {u"/admin/toutes-les-boutiques"_s, Portail::sans, A::aucun, {}, false, u"ToutesLesBoutiquesScreen"_s},
        {u"/admin/admins-delegues"_s, Portail::sans, A::aucun, {}, false, u"AdminsDeleguesScreen"_s},
        {u"/centre-export"_s, Portail::sans, A::aucun, {}, false, u"CentreExportScreen"_s},
        {u"/admin/centre-export"_s, Portail::sans, A::aucun, {}, false, u"CentreExportAdminScreen"_s},
        {u"/catalogue-public"_s, Portail::avec, A::aucun, {}, false, u"CataloguePublicScreen"_s},
        {u"/commande-sur-place"_s, Portail::avec, A::aucun, {}, false, u"CommandeSurPlaceScreen"_s},
        {u"/demandes-catalogue"_s, Portail::avec, A::aucun, {}, false, u"DemandesCatalogueListScreen"_s},
        {u"/demandes-catalogue/:demandeId"_s,
         Portail::avec,
         A::chemin,
         {},
         false,
         u"DemandeCatalogueDetailScreen"_s},
    };
    return routes;
}

// The classes declared by the screen headers of the source tree.
QSet<QString> classesEcrans()
{
    // Multiline mode lets the anchors work on each line of the header. "class LoginScreen final :
    // public QWidget" gives LoginScreen, while a forward declaration such as "class Conteneur;"
    // gives nothing, because a semicolon comes before the end of the line. An "enum class" line
    // does not match either, since "class" has to open the line.
    static const QRegularExpression declaration(u"^class\\s+(\\w+)\\b[^;]*$"_s,
                                                QRegularExpression::MultilineOption);
    QSet<QString> classes;
    // The source directory macro has to expand to a string literal, because it is joined to the
    // rest of the path at compile time. Subfolders are searched too, as screens are grouped by
    // subject.
    for (QDirIterator it(QStringLiteral(TALVO_SOURCE_DIR "/app/presentation/screens"), {u"*.h"_s},
                         QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile entete(it.next());
        // A header that cannot be read is passed over; its classes are then missing from the set,
        // and their routes would merely be reported as not registered yet.
        if (!entete.open(QIODevice::ReadOnly))
            continue;
        const QString texte = QString::fromUtf8(entete.readAll());
        // One header may declare several classes, helpers included. The extra names do no harm, as
        // the set is only asked about the names in the expected list.
        for (auto m = declaration.globalMatch(texte); m.hasNext();)
            classes.insert(m.next().captured(1));
    }
    return classes;
}

// Turns a pattern into a location that a user could visit, so it can be given to the route
// matcher: "/vente/:venteId" becomes "/vente/x1", and a pattern without parameters comes back
// unchanged.
QString avecParametres(const QString& motif)
{
    // The leading slash yields an empty first segment, which the final join turns back into the
    // same slash.
    QStringList segments = motif.split(u'/');
    for (QString& s : segments) {
        if (s.startsWith(u':')) {
            // The value must not equal a fixed segment of another route, or the location would
            // rightly belong to that route and the comparison in tableConforme would fail.
            s = u"x1"_s;
        }
    }
    return segments.join(u'/');
}

// The three structs have the same content but are distinct types, and that is what the tests need:
// an extra travels in a std::any, which tells them apart by type alone. The id is there to show
// which object arrived.
struct Devis {
    QString id;
};
struct CommandeClient {
    QString id;
};
struct Rdv {
    QString id;
};

// The label is returned without a parent, so it can be handed to the router as a page or be placed
// inside a gate widget.
QWidget* etiquette(const QString& texte)
{
    auto* l = new QLabel(texte);
    // This name is what affiche searches for, both on the current screen itself and inside the
    // gate.
    l->setObjectName(u"ecranEssai"_s);
    return l;
}

// Writes a missing argument as "-", so an expected text shows by position which pointers were
// null: "vente - - r1" means that only the third one was set. It accepts a pointer to any type
// with a QString id.
QString ou(const auto* valeur)
{
    return valeur ? valeur->id : u"-"_s;
}

// A table built with the same helpers as the application's, over stand-in screens that name their
// arguments.
std::vector<RouteApplication> tableEssai()
{
    // Has no entry for "/login", so starting a router over this table lands on the fallback page.
    // The paths are taken from the real application, but the order and the gates needed by the
    // tests are set here: the fixed "/vente/nouvelle" is gated and comes before the ungated
    // "/vente/:venteId".
    return {
        routeSimple(u"/dashboard"_s, Portail::avec,
                    [](Conteneur&) { return etiquette(u"tableau de bord"_s); }),
        routeParType<Devis, CommandeClient, Rdv>(
            u"/vente/nouvelle"_s, Portail::avec,
            [](Conteneur&, const Devis* d, const CommandeClient* bc, const Rdv* r) {
                // The three values are put in by a single arg call, so a "%1" inside an id would
                // not be replaced a second time.
                return etiquette(u"vente %1 %2 %3"_s.arg(ou(d), ou(bc), ou(r)));
            }),
        routeChemin(u"/vente/:venteId"_s, Portail::sans,
                    [](Conteneur&, const EtatNavigation& e) {
                        // The parameter is asked for by its name without the colon used in the
                        // pattern.
                        return etiquette(u"detail %1"_s.arg(e.parametre(u"venteId"_s)));
                    }),
        routeExtra<QString>(u"/inventaires/:inventaireId/comptage"_s, Portail::sans,
                            [](Conteneur&, const QString& id) { return etiquette(u"comptage "_s + id); }),
        routeExtraOuAucun<Devis>(u"/devis/nouveau"_s, Portail::avec,
                                 [](Conteneur&, const Devis* d) { return etiquette(u"devis "_s + ou(d)); }),
        routeDrapeau(u"/informations"_s, Portail::sans, false,
                     [](Conteneur&, bool reseau) { return etiquette(u"informations %1"_s.arg(reseau)); }),
        routeDrapeau(u"/reseau/informations"_s, Portail::sans, true,
                     [](Conteneur&, bool reseau) { return etiquette(u"informations %1"_s.arg(reseau)); }),
    };
}

// What the screen shown says: the stand-in's text, or the name of the fallback page.
QString affiche(Routeur& routeur)
{
    // The result is used without a null check, so callers must have brought the router to a screen
    // first.
    QWidget* ecran = routeur.ecranCourant();
    if (ecran->objectName() == u"portailEssai") {
        // Finds the label at any depth, and assumes it is there. A gate around the missing-extra
        // page has no such label, which is why navigation handles that case before calling this
        // function.
        ecran = ecran->findChild<QWidget*>(u"ecranEssai"_s);
        return u"portail: "_s + qobject_cast<QLabel*>(ecran)->text();
    }
    // The fallback page is reported by its own text, which the tests expect to be the requested
    // location.
    if (ecran->objectName() == u"cadreEmplacement") {
        return ecran->findChild<QLabel*>(u"texteCadreEmplacement"_s)->text();
    }
    if (ecran->objectName() == u"ecranEssai") {
        return qobject_cast<QLabel*>(ecran)->text();
    }
    // Pages without a readable label are known by their object name, for example "extraManquant"
    // when a route did not get the extra it needs.
    return ecran->objectName();
}

} // namespace

// Qt Test runs the private slots in their order of declaration. Each method builds its own
// container and router, so none of them depends on an earlier one.
class TestTableRoutes final : public QObject
{
    Q_OBJECT

private slots:
    void tableConforme();
    // Qt Test ties this to navigation by the "_data" suffix; renaming one without the other would
    // leave the test with no rows to fetch.
    void navigation_data();
    void navigation();
    void pageSansRoute();
};

// Each registered route stands as listed (path, gate, arguments), in the listed order, no registered
// pattern catches the location of another listed route, and every route whose screen class exists is
// registered.
void TestTableRoutes::tableConforme()
{
    const auto& attendues = routesAttendues();
    // Pins the number of rows, so adding or removing one also means changing this number. The cast
    // is needed because QCOMPARE wants both sides to have the same type.
    QCOMPARE(attendues.size(), size_t(149));
    QStringList enregistrees;
    // Starts below the first valid index, so that "/login" at index 0 already counts as an
    // advance.
    qsizetype precedente = -1;
    for (const RouteApplication& r : tableRoutes()) {
        const auto it = std::find_if(attendues.begin(), attendues.end(),
                                     [&](const RouteAttendue& a) { return a.motif == r.motif; });
        // Has to come before the comparisons below, which read the row that was found. A route
        // absent from the list is a failure, whereas a listed route that is not registered is
        // tolerated further down.
        QVERIFY2(it != attendues.end(), qPrintable(u"route inconnue : "_s + r.motif));
        QVERIFY2(it->portail == r.portail, qPrintable(u"portail de "_s + r.motif));
        QVERIFY2(it->arguments == r.arguments, qPrintable(u"arguments de "_s + r.motif));
        QCOMPARE(r.typesExtra, it->typesExtra);
        QVERIFY2(it->drapeau == r.drapeau, qPrintable(u"drapeau de "_s + r.motif));
        const qsizetype index = it - attendues.begin();
        // The index must grow strictly, but gaps are fine. "/login" (0) followed by "/dashboard"
        // (4) passes with the routes between them absent; the reverse order fails, and so does the
        // same pattern registered twice, since it finds the same index again.
        QVERIFY2(index > precedente, qPrintable(u"ordre de "_s + r.motif));
        precedente = index;
        enregistrees << r.motif;
    }

    Conteneur conteneur;
    const std::vector<Route> routes = routesPour(conteneur);
    const QSet<QString> ecrans = classesEcrans();
    // With a wrong source path the set would be empty and the last check would pass without having
    // tested anything. Finding one screen known to exist rules that out.
    QVERIFY2(ecrans.contains(u"LoginScreen"_s), "en-têtes des écrans introuvables");
    QStringList manquantes;
    QStringList ecransSansRoute;
    for (const RouteAttendue& a : attendues) {
        // Tries the location of each listed route, registered or not. No match is accepted, as the
        // route may still be absent. A match must be the route's own pattern: if "/vente/:venteId"
        // caught "/vente/nouvelle", because it stood first or because the fixed path was not
        // registered, the next comparison would fail.
        if (auto c = trouverRoute(routes, avecParametres(a.motif))) {
            QCOMPARE(routes[size_t(c->indexRoute)].motif, a.motif);
        }
        if (!enregistrees.contains(a.motif)) {
            manquantes << a.motif;
            // Separates the two kinds of absence: without a screen class the route is just
            // reported below, but with one the screen exists and nothing leads to it.
            if (ecrans.contains(a.ecran))
                ecransSansRoute << u"%1 (%2)"_s.arg(a.motif, a.ecran);
        }
    }
    // Information for whoever reads the test log; neither message affects the result. The noquote
    // call keeps the lists free of added quotes and escapes.
    qInfo().noquote()
        << u"%1 routes sur 148 enregistrées : %2"_s.arg(enregistrees.size()).arg(enregistrees.join(u", "));
    qInfo().noquote()
        << u"Pas encore enregistrées (%1) : %2"_s.arg(manquantes.size()).arg(manquantes.join(u", "));
    // Checked after the loop, so that one failure names all the screens concerned and not just the
    // first.
    QVERIFY2(ecransSansRoute.isEmpty(),
             qPrintable(u"écrans présents sans route : "_s + ecransSansRoute.join(u", ")));
}

void TestTableRoutes::navigation_data()
{
    // Each row below has to supply its values in the order of these columns, and navigation
    // fetches them by the same names and types.
    QTest::addColumn<QString>("emplacement");
    QTest::addColumn<std::any>("extra");
    QTest::addColumn<QString>("attendu");

    // An empty std::any stands for a navigation without an extra.
    const std::any aucun;
    // "/vente/:venteId" could also take this location with "nouvelle" as its id. The expected text
    // shows that the fixed route won, with its gate and three null arguments.
    QTest::newRow("littéral avant paramètre") << u"/vente/nouvelle"_s << aucun << u"portail: vente - - -"_s;
    QTest::newRow("paramètre du chemin") << u"/vente/v42"_s << aucun << u"detail v42"_s;
    QTest::newRow("par type : devis seul")
        << u"/vente/nouvelle"_s << std::any(Devis{u"d1"_s}) << u"portail: vente d1 - -"_s;
    QTest::newRow("par type : rdv seul")
        << u"/vente/nouvelle"_s << std::any(Rdv{u"r1"_s}) << u"portail: vente - - r1"_s;
    // A route chosen by type ignores an extra of a type it does not know: the int 42 leaves all
    // three pointers null and the screen still opens.
    QTest::newRow("par type : autre genre")
        << u"/vente/nouvelle"_s << std::any(42) << u"portail: vente - - -"_s;
    // The path says "autre" and the extra says "inv7". The screen must show the latter, because
    // this kind of route hands over the extra and not the path parameter.
    QTest::newRow("extra requis, identifiant du chemin ignoré")
        << u"/inventaires/autre/comptage"_s << std::any(u"inv7"_s) << u"comptage inv7"_s;
    QTest::newRow("extra requis absent") << u"/inventaires/i1/comptage"_s << aucun << u"extraManquant"_s;
    // A wrong type counts as a missing extra, so the screen is never built with a value it could
    // not use.
    QTest::newRow("extra requis d'un autre genre")
        << u"/inventaires/i1/comptage"_s << std::any(7) << u"extraManquant"_s;
    QTest::newRow("extra ou aucun : aucun") << u"/devis/nouveau"_s << aucun << u"portail: devis -"_s;
    QTest::newRow("extra ou aucun : donné")
        << u"/devis/nouveau"_s << std::any(Devis{u"d2"_s}) << u"portail: devis d2"_s;
    // Here a wrong type differs from no extra at all: without one the screen opens with a null
    // pointer, but a foreign type leads to the missing-extra page, still inside the gate.
    QTest::newRow("extra ou aucun : autre genre")
        << u"/devis/nouveau"_s << std::any(Rdv{u"r2"_s}) << u"portail: extraManquant"_s;
    // The flag is fixed by the route and printed as a number, so false reads 0 and true reads 1 in
    // the two rows.
    QTest::newRow("drapeau faux") << u"/informations"_s << aucun << u"informations 0"_s;
    QTest::newRow("drapeau vrai") << u"/reseau/informations"_s << aucun << u"informations 1"_s;
    QTest::newRow("portail") << u"/dashboard"_s << aucun << u"portail: tableau de bord"_s;
    // The fallback page shows the location that was asked for, hence the same text in both
    // columns.
    QTest::newRow("aucune route") << u"/pas/encore"_s << aucun << u"/pas/encore"_s;
}

void TestTableRoutes::navigation()
{
    QFETCH(QString, emplacement);
    QFETCH(std::any, extra);
    QFETCH(QString, attendu);
    Conteneur conteneur;
    Routeur routeur(routesPour(conteneur, tableEssai()), emplacementInitialApplication);
    // Must be set before the start, because the initial "/login" has no route in this table and
    // already needs the fallback page.
    routeur.definirPageInconnue(cadreEmplacement);
    // A minimal gate that lets everything through. It only wraps the screen in a named widget,
    // which lets affiche see whether the router applied a gate.
    routeur.definirEnveloppePortail([](QWidget* ecran, const EtatNavigation&) {
        auto* portail = new QWidget;
        portail->setObjectName(u"portailEssai"_s);
        // Makes the gate the owner of the screen, so both are deleted together, and lets findChild
        // reach the screen from the gate.
        ecran->setParent(portail);
        return portail;
    });
    routeur.demarrer();
    QCOMPARE(routeur.emplacement(), u"/login"_s);
    // Confirms that the fallback page works before the navigation under test, so a failure further
    // on concerns the row itself.
    QCOMPARE(affiche(routeur), u"/login"_s);
    routeur.go(emplacement, extra);
    if (attendu == u"portail: extraManquant") {
        QCOMPARE(routeur.ecranCourant()->objectName(), u"portailEssai"_s);
        QVERIFY(routeur.ecranCourant()->findChild<QWidget*>(u"extraManquant"_s));
        return;
    }
    QCOMPARE(affiche(routeur), attendu);
}

// A page pushed without a route keeps the location, and closing it shows the screen under it again.
void TestTableRoutes::pageSansRoute()
{
    Conteneur conteneur;
    Routeur routeur(routesPour(conteneur, tableEssai()), emplacementInitialApplication);
    // Goes straight to a route that exists and has no gate, so neither the fallback page nor a
    // gate wrapper has to be set up for this router.
    routeur.go(u"/vente/v1"_s);
    // Kept to prove later that closing the page brings back this very widget; a rebuilt screen
    // would show the same text but be another object.
    QWidget* dessous = routeur.ecranCourant();
    routeur.pushPage(etiquette(u"operations en attente"_s));
    QCOMPARE(affiche(routeur), u"operations en attente"_s);
    // The pushed page has no path of its own, so the location must still name the screen beneath
    // it.
    QCOMPARE(routeur.emplacement(), u"/vente/v1"_s);
    routeur.pop();
    QCOMPARE(routeur.ecranCourant(), dessous);
    QCOMPARE(affiche(routeur), u"detail v1"_s);
}

// Provides the main function with the application object that the widgets need. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTableRoutes)
#include "test_table_routes.moc"
