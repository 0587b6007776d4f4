/*
 * Turns the cart and payments into a stored sale, then marks the document it came from, prints the
 * ticket, resets the form and opens the sale. _validerVente leads: it applies pending input,
 * checks the state, builds the lines with lignesVente and locks the form through
 * m_etat.validation. Once the sale is stored, marquerSource and _imprimerTicket handle their own
 * failures, so that these do not present the sale as failed. The remaining coroutines select a
 * client by code or create one. A QPointer guards the use of the screen after a wait.
 */
#include "app/core/providers/impression_providers.h"
#include "app/core/providers/marquage_sources_vente_providers.h"
#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/core/repositories/ventes/bon_commande_client_repository.h"
#include "app/core/repositories/ventes/devis_repository.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/documents/thermal_print_service_native.h"
#include "app/core/utils/ventes/regles_client_vente.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/repositories/agenda/rdv_repository.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/agenda/rdv_repository_provider.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/ventes/create_vente_screen.h"
#include "app/presentation/screens/ventes/saisie_vente.h"
#include "app/presentation/widgets/ventes/dialogue_client_rapide.h"
#include "platform/cloud/base_documents.h"
#include "platform/router/remplacement.h"
#include "platform/router/routeur.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"
#include "platform/values/texte_erreur_rendu.h"

// Looks up the scanned code and selects the client through the same state field as a manual
// choice. A failed lookup is shown as an error, whereas an unknown code gives just a message and
// leaves the current selection alone.
QCoro::Task<> CreateVenteScreen::_scannerEtSelectionnerClient(QString code)
{
    QPointer<CreateVenteScreen> moi(this);
    if (!m_boutiqueId)
        co_return;
    const QString boutiqueId = *m_boutiqueId;
    // Declared outside the try, so that its catch covers the lookup alone and the result can be
    // handled after it.
    std::optional<AppClient> client;
    try {
        QCoro::Task<std::optional<AppClient>> recherche =
            conteneur().lire(clientRepositoryProvider)->rechercherClientParCode(boutiqueId, code);
        client = co_await std::move(recherche);
    } catch (...) {
        if (moi)
            definirErreur(QStringLiteral("Erreur : ") + texteErreur(std::current_exception()));
        co_return;
    }
    if (!moi)
        co_return;
    if (!client) {
        afficherMessage(this, QStringLiteral("Aucun client trouvé pour ce code."));
        co_return;
    }
    m_etat.clientSelectionneId = client->id;
    rafraichir();
    afficherMessage(this, QStringLiteral("Client sélectionné : ") + client->nom);
}

// Converts the cart rows into sale lines. Gives nothing, with the error already shown, as soon as
// a manual split between lots does not match its quantity; the caller just stops.
std::optional<QList<AppLigneVente>> CreateVenteScreen::lignesVente()
{
    QList<AppLigneVente> lignes;
    for (const _LignePanier& l : m_etat.lignes) {
        AppLigneVente v;
        v.articleId = l.articleId;
        v.nomArticle = l.nom;
        v.refArticle = l.ref;
        v.type = l.type;
        v.qte = l.qte;
        v.prixUnitaire = l.prixUnitaire;
        v.remiseLigne = l.remiseLigne;
        v.prfEnc = l.prfEnc;
        v.tauxTva = l.tauxTva;
        if (l.type == QLatin1String("physique")) {
            // The typed split is used when the shop's strategy or the row itself is manual and
            // editable lots exist. Otherwise the suggested split is taken as it is.
            if ((m_etat.strategie == QLatin1String("manuel") || l.repartitionManuelle) && l.lignesEditables) {
                Nombre somme;
                for (const _LigneRepartitionSaisie& r : *l.lignesEditables)
                    somme += lireNombrePoint(r.texte.trimmed()).value_or(Nombre(0));
                // For a quantity of 5, lots of 3 and 2 pass, while 3 and 1 add up to 4 and stop
                // the sale. An unreadable text counts as 0 and so usually shows up here.
                if (somme != l.qte) {
                    definirErreur(QStringLiteral("La répartition entre lots de \"") + l.nom +
                                  QStringLiteral("\" (") + texteFixe(somme, 0) +
                                  QStringLiteral(") ne correspond pas à la quantité demandée (") +
                                  texteFixe(l.qte, 0) + QStringLiteral(")."));
                    return std::nullopt;
                }
                for (const _LigneRepartitionSaisie& r : *l.lignesEditables) {
                    const Nombre quantite = lireNombrePoint(r.texte.trimmed()).value_or(Nombre(0));
                    // Lots left empty or at 0 are dropped, so the line lists just those that
                    // supply something.
                    if (quantite > Nombre(0)) {
                        // A copy of the lot keeps its other fields; the quantity is replaced by
                        // the one typed.
                        AppRepartitionLot part = r.lot;
                        part.quantite = quantite;
                        v.repartition.append(part);
                    }
                }
            } else {
                v.repartition = l.repartitionSuggeree;
            }
        } else {
            // Lines that are not physical have no lots of their own; they carry the split of their
            // components and the rental or package data instead.
            v.composantsRepartition = l.composantsRepartition;
            v.estLocation = l.estLocation;
            v.estForfait = l.estForfait;
            v.nombreSeances = l.nombreSeances;
        }
        lignes.append(v);
    }
    return lignes;
}

// Runs in three stages: checks with the form still open, storing with the form locked, then
// marking, printing and leaving the screen. An early return before the lock leaves the user's
// input in place.
QCoro::Task<> CreateVenteScreen::_validerVente()
{
    QPointer<CreateVenteScreen> moi(this);
    // Ignores a further call while a sale is being stored.
    if (m_etat.validation)
        co_return;
    // What the cart shows is what is sold: typed values not applied yet are applied first.
    _appliquerPrixRemisesSaisis();
    QCoro::Task<bool> application = _appliquerQuantitesSaisies();
    const bool appliquees = co_await std::move(application);
    if (!moi || !appliquees)
        co_return;
    // The checks come after the typed values are applied, since those change the quantities and
    // totals the checks rely on.
    if (m_etat.lignes.isEmpty()) {
        definirErreur(QStringLiteral("Ajoutez au moins un article au panier."));
        co_return;
    }
    // Stops at the first row in excess, with the same text its card displays.
    for (int i = 0; i < m_etat.paiements.size(); ++i)
        if (const std::optional<QString> depassement = _erreurDepassement(i)) {
            definirErreur(depassement);
            co_return;
        }
    // Any selected id satisfies this test, "Client Divers" included; the next check looks at
    // whether a real client is attached.
    if (_soldeRestant() > Nombre(0) && !m_etat.clientSelectionneId) {
        definirErreur(QStringLiteral(
            "Un client doit être rattaché pour enregistrer un solde restant (crédit ou acompte)."));
        co_return;
    }
    // Covers the case where the shop's settings hide the client choice although the payments call
    // for a client.
    if (const std::optional<QString> masque =
            erreurClientMasque(_paiementAvoirSaisi(), m_etat.configCaisse.afficherChoixClient,
                               _soldeRestant(), _vraiClientRattache())) {
        definirErreur(masque);
        co_return;
    }
    // Built before the lock, so a wrong split leaves the form editable for correction.
    const std::optional<QList<AppLigneVente>> lignes = lignesVente();
    if (!lignes)
        co_return;
    QCoro::Task<std::optional<UtilisateurCloud>> lectureUtilisateur = conteneur().attendre(authStateProvider);
    const std::optional<UtilisateurCloud> utilisateur = co_await std::move(lectureUtilisateur);
    if (!moi || !m_boutiqueId || !utilisateur)
        co_return;
    const QString boutiqueId = *m_boutiqueId;
    const QString uid = utilisateur->uid;

    // Locks the form. The cards must be redrawn and not just refreshed, because their inputs take
    // their enabled state when they are created.
    m_etat.validation = true;
    m_etat.erreur.reset();
    dessinerPanier();
    dessinerPaiements();
    rafraichir();
    try {
        // One reading serves the whole sale: it goes into the request and later decides whether
        // the source is marked.
        const bool enLigne = conteneur().lire(estEnLigneProvider);
        std::shared_ptr<SessionCaisseRepository> reglages = conteneur().lire(sessionCaisseRepositoryProvider);
        QCoro::Task<AppConfigCaisse> lectureCaisse = reglages->ecouterConfigCaisse(boutiqueId).premier();
        const AppConfigCaisse caisse = co_await std::move(lectureCaisse);
        if (!moi)
            co_return;
        std::optional<QString> sessionId;
        // Any mode other than "libre" requires a till session opened by this user. In "libre" mode
        // the sale carries no session id.
        if (caisse.mode != QLatin1String("libre")) {
            QCoro::Task<std::optional<AppSessionCaisse>> lectureSession =
                reglages->ecouterSessionOuverte(boutiqueId, uid).premier();
            const std::optional<AppSessionCaisse> session = co_await std::move(lectureSession);
            if (!moi)
                co_return;
            if (!session) {
                // Unlocked here because co_return skips the common unlocking at the end of the
                // method.
                m_etat.validation = false;
                definirErreur(QStringLiteral(
                    "Aucune session de caisse ouverte. Ouvrez une session avant d'enregistrer une vente."));
                dessinerPaiements();
                rafraichir();
                co_return;
            }
            sessionId = session->id;
        }

        NouvelleVente vente;
        vente.afficherNotesFacture = m_etat.afficherNotesFacture;
        vente.auteurId = uid;
        vente.avecTva = m_etat.configTva.tvaActive;
        vente.boutiqueId = boutiqueId;
        vente.clientId = m_etat.clientSelectionneId;
        vente.decimales = m_etat.decimales;
        vente.employeId = uid;
        vente.enLigne = enLigne;
        vente.lignes = *lignes;
        vente.modePrix = m_etat.modePrix;
        // Without the tick no surplus is recorded, and the change is simply handed back to the
        // client.
        if (m_etat.surplusVersAvoir)
            vente.surplus = _renduEspeces();
        vente.livraisonDifferee = m_etat.nonLivre;
        if (!m_etat.notesTexte.trimmed().isEmpty())
            vente.notes = m_etat.notesTexte.trimmed();
        for (int i = 0; i < m_etat.paiements.size(); ++i) {
            const _PaiementSaisi& p = m_etat.paiements.at(i);
            // Rows without a positive amount are left out, so the blank row the form starts with
            // does not become a payment.
            if (montantDe(p) <= Nombre(0))
                continue;
            const QString reference = p.referenceTexte.trimmed();
            // Cash is recorded for what is kept, not for what was handed over: 5000 given for a
            // sale of 3000 is stored as 3000. The index passed is that of the typed row, which can
            // differ from the position in vente.paiements when rows were skipped.
            vente.paiements.append(AppPaiement{
                p.mode, p.mode == QLatin1String("especes") ? _montantEncaisseEspeces(i) : montantDe(p),
                reference.isEmpty() ? std::nullopt : std::optional<QString>(reference)});
        }
        vente.remiseGlobale = _remiseGlobale();
        vente.sessionCaisseId = sessionId;

        // Gathers the repositories and the ids of the originating document before the sale is
        // stored, so the marking no longer depends on the screen's members.
        SourceVente source{conteneur().lire(devisRepositoryProvider),
                           conteneur().lire(bonCommandeClientRepositoryProvider),
                           conteneur().lire(rdvRepositoryProvider),
                           m_devis ? std::optional<QString>(m_devis->id) : std::nullopt,
                           m_bonCommande ? std::optional<QString>(m_bonCommande->id) : std::nullopt,
                           m_rdv ? std::optional<QString>(m_rdv->id) : std::nullopt};
        QCoro::Task<AppResultatCreationVente> creation =
            conteneur().lire(venteRepositoryProvider)->creerVente(vente);
        const AppResultatCreationVente resultat = co_await std::move(creation);
        // The screen is not tested first: the sale exists by now, and its source is to be marked
        // even if the user has left.
        if (enLigne) {
            QCoro::Task<> marquage = marquerSource(source, uid, boutiqueId, resultat.venteId);
            co_await std::move(marquage);
        }
        std::optional<QString> messageImpression;
        // The box counts only if the shop shows it; when the option is hidden, the ticket is
        // printed without asking. This comes before the reset, which sets the box back to its
        // default.
        if (moi && (!m_etat.configCaisse.afficherOptionImpression || m_etat.imprimer)) {
            QCoro::Task<std::optional<QString>> impression = _imprimerTicket(boutiqueId, resultat);
            messageImpression = co_await std::move(impression);
        }
        if (!moi)
            co_return;
        // Clears the validation flag too, so the unlocking at the end has nothing to do after a
        // success.
        reinitialiser();
        QString message;
        // A sale waiting for synchronisation takes precedence: its message is shown even if
        // printing returned one.
        if (resultat.vente.enAttente)
            message = QStringLiteral("Vente enregistrée hors ligne (") + resultat.vente.numeroAffiche() +
                      QStringLiteral("), sera synchronisée dès le retour de connexion.");
        else if (messageImpression)
            message = QStringLiteral("Vente enregistrée. ") + *messageImpression;
        else
            message = QStringLiteral("Vente enregistrée avec succès.");
        afficherMessage(this, message);
        remplacer(*conteneur().lire(appRouterProvider), QStringLiteral("/vente/") + resultat.venteId);
    } catch (...) {
        // Assigned directly, since the block below redraws everything and displays it.
        if (moi)
            m_etat.erreur = QStringLiteral("Erreur : ") + texteErreurRendu(std::current_exception());
    }
    // In effect the path after an exception: on success the flag is already cleared or the screen
    // is gone. The form is unlocked with the cart and payments intact, so the user can try again.
    if (moi && m_etat.validation) {
        m_etat.validation = false;
        dessinerPanier();
        dessinerPaiements();
        rafraichir();
    }
}

// Marks at most one source, looking first for a quote, then an order, then an appointment; a sale
// without a source does nothing. The parameters are taken by value because a coroutine may resume
// after the caller's objects are gone.
QCoro::Task<>
CreateVenteScreen::marquerSource(SourceVente source, QString uid, QString boutiqueId, QString venteId)
{
    try {
        if (source.devisId) {
            QCoro::Task<> marquage = source.devis->marquerConverti(uid, boutiqueId, *source.devisId, venteId,
                                                                   QStringLiteral("vente"));
            co_await std::move(marquage);
        } else if (source.bonCommandeId) {
            QCoro::Task<> marquage =
                source.bonsCommande->marquerConvertiEnVente(uid, *source.bonCommandeId, boutiqueId, venteId);
            co_await std::move(marquage);
        } else if (source.rdvId) {
            QCoro::Task<> marquage =
                source.rdv->marquerRealiseAvecVente(uid, boutiqueId, *source.rdvId, venteId);
            co_await std::move(marquage);
        }
    } catch (...) {
        // The sale is stored; its source keeps its status.
    }
}

// Gives nothing when the ticket is printed and a text to display when it is not. Exceptions become
// such a text, so _validerVente still reports the sale as stored.
QCoro::Task<std::optional<QString>> CreateVenteScreen::_imprimerTicket(QString boutiqueId,
                                                                       AppResultatCreationVente resultat)
{
    QPointer<CreateVenteScreen> moi(this);
    // The reads below go through this reference without reaching back to the screen, which is
    // tested just before printing. The container must therefore outlive the screen.
    Conteneur& c = conteneur();
    const std::optional<QString> clientId = m_etat.clientSelectionneId;
    // Resolved before the first wait, while the state can be read directly. No selection prints
    // "Client Divers", an id missing from the active list prints "Client", and otherwise the
    // client's own name is used.
    QString nomClient = QStringLiteral("Client Divers");
    if (clientId) {
        nomClient = QStringLiteral("Client");
        for (const ClientsTableData& client : m_etat.clientsActifs)
            if (client.id == *clientId) {
                nomClient = client.nom;
                break;
            }
    }
    try {
        const std::shared_ptr<SessionCaisseRepository> reglages = c.lire(sessionCaisseRepositoryProvider);
        QCoro::Task<AppInfosFacturation> lectureInfos =
            reglages->ecouterInfosFacturation(boutiqueId).premier();
        const AppInfosFacturation infos = co_await std::move(lectureInfos);
        QCoro::Task<QString> lectureNom = lireNomBoutique(c.lire(firestoreProvider), boutiqueId);
        const QString nomBoutique = co_await std::move(lectureNom);
        QCoro::Task<AppDevise> lectureDevise =
            c.lire(deviseRepositoryProvider)->resoudreDeviseBoutique(boutiqueId);
        const AppDevise devise = co_await std::move(lectureDevise);
        QCoro::Task<AppConfigImpression> lectureImpression =
            reglages->ecouterConfigImpression(boutiqueId).premier();
        const AppConfigImpression impression = co_await std::move(lectureImpression);
        if (!moi)
            co_return std::nullopt;
        QCoro::Task<ThermalPrintResult> envoi =
            c.lire(thermalPrintServiceProvider)
                ->imprimer(boutiqueId, devise, infos, nomBoutique, nomClient, impression.typeImprimante,
                           resultat.vente);
        const ThermalPrintResult imprime = co_await std::move(envoi);
        // A printer that refuses the job reports it in the result and does not throw, so its
        // message is passed on from here.
        if (!imprime.succes)
            co_return imprime.message;
        // A sale still waiting to be synchronised is not flagged as printed; the update addresses
        // the stored document of the sale.
        if (!resultat.vente.enAttente) {
            BaseDocuments* documents = c.lire(firestoreProvider);
            QCoro::Task<> marquage = documents->mettreAJour(
                documents->document(
                    QStringLiteral("boutiques/%1/ventes/%2").arg(boutiqueId, resultat.venteId)),
                Carte{{QStringLiteral("imprime"), true}});
            co_await std::move(marquage);
        }
    } catch (...) {
        co_return QStringLiteral("Erreur lors de l'impression : ") + texteErreur(std::current_exception());
    }
    co_return std::nullopt;
}

// Returns the form to an empty sale. The rows release their editing state before the lists are
// cleared, as they can no longer be reached afterwards.
void CreateVenteScreen::reinitialiser()
{
    for (_LignePanier& l : m_etat.lignes)
        l.disposeEditables();
    m_etat.lignes.clear();
    m_etat.remiseGlobaleTexte.clear();
    for (_PaiementSaisi& p : m_etat.paiements)
        p.dispose();
    // One blank row, not an empty list: _supprimerPaiement keeps the same minimum and the form
    // always offers a payment to fill in.
    m_etat.paiements = {_PaiementSaisi()};
    m_etat.nonLivre = false;
    m_etat.surplusVersAvoir = false;
    m_etat.notesTexte.clear();
    // These two agree with the boxes that construireOptions creates checked, whose handlers do not
    // run for that first tick.
    m_etat.afficherNotesFacture = true;
    m_etat.imprimer = true;
    m_etat.validation = false;
    // Dropped after the state is reset, so that drawing starts again from the new values and not
    // from widgets of the finished sale.
    m_page = nullptr;
    dessiner();
}

// Releases the editing state of the rows without redrawing. Unlike reinitialiser, it leaves the
// rows in their lists and the options as they are.
void CreateVenteScreen::dispose()
{
    m_etat.remiseGlobaleTexte.clear();
    m_etat.notesTexte.clear();
    for (_PaiementSaisi& p : m_etat.paiements)
        p.dispose();
    for (_LignePanier& l : m_etat.lignes)
        l.disposeEditables();
}

// Opens the quick client form with the searched text and returns the new id. It does not select
// the client itself: that is left to the caller.
QCoro::Task<std::optional<QString>> CreateVenteScreen::_creerClientRapide(QString texte)
{
    QPointer<CreateVenteScreen> moi(this);
    try {
        QCoro::Task<std::optional<QString>> creation = creerClientRapide(conteneur(), this, texte, true);
        const std::optional<QString> id = co_await std::move(creation);
        // A cancelled form gives an empty id, which is passed on without reloading the clients. If
        // the screen has gone, the id is still returned but no member is touched.
        if (!moi || !id || !m_boutiqueId)
            co_return id;
        QCoro::Task<QList<ClientsTableData>> lecture =
            conteneur().lire(clientRepositoryProvider)->ecouterClientsAdaptatif(*m_boutiqueId).premier();
        const QList<ClientsTableData> clients = co_await std::move(lecture);
        if (!moi)
            co_return std::nullopt;
        // Rebuilt with active clients before the refresh, which fills the search field from this
        // list; the returned id then has an entry to match.
        m_etat.clientsActifs.clear();
        for (const ClientsTableData& c : clients)
            if (c.statut == QLatin1String("actif"))
                m_etat.clientsActifs.append(c);
        rafraichir();
        co_return id;
    } catch (...) {
        if (moi)
            definirErreur(QStringLiteral("Erreur : ") + texteErreur(std::current_exception()));
    }
    co_return std::nullopt;
}
