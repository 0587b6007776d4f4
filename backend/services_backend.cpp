/*
 * Creates the accounts, the file storage and the function registry, then connects them to an HTTP
 * server on request. The constructor settles the data folder, opens the services on it and fills
 * the registry. creerServeurHttp then builds one access-rules object and shares it between the
 * server, the storage and function endpoints and the listen channel. The server keeps references
 * to the services, which sets the order of destruction.
 */
#include "backend/services_backend.h"

#include <utility>

#include <QTemporaryDir>

#include "backend/auth/service_comptes.h"
#include "backend/functions/administration/fonctions_administration.h"
#include "backend/functions/administration/fonctions_pays.h"
#include "backend/functions/agenda/fonctions_contrats.h"
#include "backend/functions/agenda/fonctions_prestations.h"
#include "backend/functions/boutique/fonctions_boutique.h"
#include "backend/functions/boutique/fonctions_catalogue_public.h"
#include "backend/functions/boutique/fonctions_invitations_collaborateurs.h"
#include "backend/functions/boutique/fonctions_noms_collaborateurs.h"
#include "backend/functions/boutique/fonctions_noms_proprietaires.h"
#include "backend/functions/boutique/fonctions_recherche_boutiques.h"
#include "backend/functions/boutique/fonctions_sur_place.h"
#include "backend/functions/clients/fonctions_clients.h"
#include "backend/functions/clients/fonctions_comptes_clients.h"
#include "backend/functions/clients/fonctions_espace_client.h"
#include "backend/functions/clients/fonctions_pin_client.h"
#include "backend/functions/clients/fonctions_rdv_client.h"
#include "backend/functions/demandes/fonctions_demandes_catalogue.h"
#include "backend/functions/forfaits/fonctions_forfaits.h"
#include "backend/functions/money/fonctions_finance.h"
#include "backend/functions/recrutement/fonctions_recrutement.h"
#include "backend/functions/reseau/fonctions_collaborateurs_dealer.h"
#include "backend/functions/reseau/fonctions_config_reseau.h"
#include "backend/functions/reseau/fonctions_dettes.h"
#include "backend/functions/reseau/fonctions_reseau.h"
#include "backend/functions/stock/fonctions_stock.h"
#include "backend/functions/ventes/fonctions_ventes.h"
#include "backend/http/api_comptes.h"
#include "backend/http/api_fonctions.h"
#include "backend/http/api_stockage.h"
#include "backend/http/canal_ecoute.h"
#include "backend/http/controle_acces_regles.h"
#include "backend/http/serveur_http.h"
#include "backend/storage/stockage_fichiers.h"

ServicesBackend::ServicesBackend(MagasinDocuments& magasin,
                                 const QString& dossierDonnees,
                                 const QString& postgres,
                                 ParametresServices parametres)
    : m_magasin(magasin)
    , m_parametres(std::move(parametres))
{
    QString dossier = dossierDonnees;
    if (dossier.isEmpty()) {
        // Kept as a member because QTemporaryDir deletes its folder when destroyed. It is declared
        // before the services, so they are destroyed first and the folder goes after them. An
        // empty folder name leads here with PostgreSQL too, since stored files still need a place
        // on disk.
        m_dossierTemporaire = std::make_unique<QTemporaryDir>();
        dossier = m_dossierTemporaire->path();
    }
    m_comptes = std::make_unique<ServiceComptes>(dossier, m_parametres.comptes, postgres);
    // Storage takes its time from the store's clock, so a clock given in the store's options
    // governs both. The lambda holds the store by reference, hence the store must live longer.
    m_stockage =
        std::make_unique<StockageFichiers>(dossier, postgres, [&magasin] { return magasin.maintenant(); });
    // The registry is filled here, before an HTTP server can be made, so ApiFonctions receives it
    // complete. A new group of functions has to be registered in this list to be callable through
    // it.
    enregistrerFonctionsAdministration(m_fonctions);
    enregistrerFonctionsBoutique(m_fonctions);
    enregistrerFonctionsDemandesCatalogue(m_fonctions);
    enregistrerFonctionsDettes(m_fonctions);
    enregistrerFonctionsCataloguePublic(m_fonctions);
    enregistrerFonctionsSurPlace(m_fonctions);
    enregistrerFonctionsClients(m_fonctions);
    enregistrerFonctionsCollaborateursDealer(m_fonctions);
    enregistrerFonctionsComptesClients(m_fonctions);
    enregistrerFonctionsConfigReseau(m_fonctions);
    enregistrerFonctionsContrats(m_fonctions);
    enregistrerFonctionsEspaceClient(m_fonctions);
    enregistrerFonctionsPinClient(m_fonctions);
    enregistrerFonctionsRdvClient(m_fonctions);
    enregistrerFonctionsFinance(m_fonctions);
    enregistrerFonctionsInvitationsCollaborateurs(m_fonctions);
    enregistrerFonctionsNomsCollaborateurs(m_fonctions);
    enregistrerFonctionsNomsProprietaires(m_fonctions);
    enregistrerFonctionsForfaits(m_fonctions);
    enregistrerFonctionsPays(m_fonctions, m_parametres.migrationPays);
    enregistrerFonctionsPrestations(m_fonctions);
    enregistrerFonctionsReseau(m_fonctions);
    enregistrerFonctionsRechercheBoutiques(m_fonctions);
    enregistrerFonctionsRecrutement(m_fonctions);
    enregistrerFonctionsStock(m_fonctions);
    enregistrerFonctionsVentes(m_fonctions);
}

// Defined here, where the service types are complete: the header only declares them, and
// unique_ptr needs the full type to delete its object.
ServicesBackend::~ServicesBackend() = default;

std::unique_ptr<ServeurHttp> ServicesBackend::creerServeurHttp()
{
    auto acces =
        std::make_unique<ControleAccesRegles>(*m_comptes, m_magasin, m_parametres.jetonAdministrateur);
    // The reference stays valid after acces is moved below, because moving a unique_ptr transfers
    // ownership without moving the object.
    ControleAccesRegles& regles = *acces;
    // Each call replaces this pointer, which is valid only while the server made by that call
    // lives.
    m_regles = &regles;
    auto http = std::make_unique<ServeurHttp>(m_magasin, std::move(acces));
    http->ajouterApiDifferee(std::make_unique<ApiComptes>(*m_comptes));
    http->ajouterApi(std::make_unique<ApiStockage>(*m_stockage, regles));
    auto fonctions = std::make_unique<ApiFonctions>(m_fonctions, m_magasin, *m_comptes, *m_stockage);
    // The deferred face is taken from the object before the next line moves it away and leaves
    // fonctions null.
    http->ajouterApiDifferee(fonctions->faceDifferee(regles));
    http->ajouterApi(std::move(fonctions));
    ParametresEcoute ecoute;
    ecoute.intervalleVerificationMs = m_parametres.intervalleVerificationEcouteMs;
    // One setting serves two limits: the HTTP inactivity delay is also the time a listen
    // connection has to send its token. With the defaults, a connection has 30000 ms to
    // authenticate, is checked again every 30000 ms and may follow 100 targets.
    ecoute.delaiAuthentificationMs = m_parametres.delaiInactiviteMs;
    ecoute.ciblesMax = m_parametres.ciblesMaxEcoute;
    // The channel receives the same rules object as the endpoints, so a change made through
    // regles() applies to listening as well.
    http->definirCanalEcoute(std::make_unique<CanalEcoute>(m_magasin, *m_comptes, regles, ecoute));
    return http;
}
