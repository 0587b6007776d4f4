/*
 * Shows the clients of the active boutique as searchable cards, with an add button and a scan
 * button. construire() reads its providers through the Lecteur and takes the first case that
 * applies: loading, restricted access, error, no client, or the list. The bodies go through
 * remplacerCorps(), which also forgets the search field when something else takes its place;
 * otherwise the field is kept and just receives the new clients. A scanned code takes a separate
 * path, traiterCode(), which looks the client up and opens its page.
 */
#include "app/presentation/screens/clients/clients_list_screen.h"

#include <algorithm>

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/clients/carte_client.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"

namespace
{
// Keyed by boutique id, so changing the active boutique makes construire() watch another stream.
const auto clientsBoutiqueProvider = familleFlux<QString>(
    QStringLiteral("clientsBoutiqueProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(clientRepositoryProvider)->ecouterClients(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});

const auto identificationClientProvider = familleFlux<QString>(
    QStringLiteral("identificationClientProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(sessionCaisseRepositoryProvider)->ecouterConfigIdentificationClient(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});

// The walk-in client first, then by name as plain text.
QList<AppClient> trier(QList<AppClient> clients)
{
    // Names are compared only when both clients have the same flag, which keeps the order
    // consistent. The comparison follows character codes, so "Zoé" comes before "alice"; the
    // stable sort leaves equal names in the order received.
    std::stable_sort(clients.begin(), clients.end(), [](const AppClient& a, const AppClient& b) {
        if (a.estClientDivers != b.estClientDivers)
            return a.estClientDivers;
        return a.nom < b.nom;
    });
    return clients;
}

// Joins the fields that the search looks through. An absent one counts as empty but keeps its
// separator, so a client with just the name "Ba" gives "Ba" followed by three spaces.
QString texteRecherche(const AppClient& c)
{
    return QStringList{c.nom, c.prenom.value_or(QString()), c.telephone.value_or(QString()),
                       c.email.value_or(QString())}
        .join(QLatin1Char(' '));
}
} // namespace

ClientsListScreen::ClientsListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("clientsListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Clients"), this);
    m_scan = new BarcodeScanButton(barre, QColor(CouleursApp::surface));
    m_scan->setObjectName(QStringLiteral("scanClients"));
    m_scan->hide();
    barre->layout()->addWidget(m_scan);
    connect(m_scan, &BarcodeScanButton::codeScanne, this,
            [this](const QString& code) { lancerDetache(traiterCode(code), this); });
    colonne->addWidget(barre);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);

    m_ajouter =
        boutonAjoutFlottant(QStringLiteral("boutonAjouterClient"), QStringLiteral("Nouveau client"), this);
    m_ajouter->hide();
    connect(m_ajouter, &QPushButton::clicked, this,
            [this] { this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/clients/nouveau")); });

    // Registered last because construire() uses the two buttons and the body's layout, which must
    // exist by then.
    partie([this](Lecteur& l) { construire(l); });
}

ClientsListScreen::~ClientsListScreen() = default;

// The add button is in no layout, so it has to be placed again whenever the size changes.
void ClientsListScreen::resizeEvent(QResizeEvent* evenement)
{
    VueObservatrice::resizeEvent(evenement);
    placerBoutonFlottant(m_ajouter, this);
}

void ClientsListScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    // Both buttons are hidden first, so the early returns below leave neither of them on a loading
    // or restricted page.
    m_scan->hide();
    m_ajouter->hide();
    // Missing permissions count as loading, even if their provider failed without a value. Past
    // this test, the boutique and the permissions can be dereferenced.
    if (!boutique || !permissions.aDonnee()) {
        remplacerCorps(pageChargement(this));
        return;
    }
    // A missing profile does not hold the page back: the permission check then gets no account
    // type.
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    const auto permis = [&](const QString& action) {
        return aLaPermission(action, QStringLiteral("clients"), *permissions.valeur(), type);
    };
    if (!permis(QStringLiteral("voir_liste_clients"))) {
        remplacerCorps(
            texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this));
        return;
    }
    // The list does not wait for this setting: while it has no value, the scan button just stays
    // hidden. One active means of identification, QR or card, is enough to show it.
    const std::optional<AppConfigIdentificationClient> identification =
        l.watch(identificationClientProvider(*boutique)).valeur();
    m_scan->setVisible(identification && (identification->qrActif || identification->carteActive));
    m_ajouter->setVisible(permis(QStringLiteral("creer_modifier_client")));
    placerBoutonFlottant(m_ajouter, this);

    // Watched only after the permission test, so a user without access does not make this screen
    // request the clients.
    const EtatAsync<QList<AppClient>> etat = l.watch(clientsBoutiqueProvider(*boutique));
    // An error page appears only when there is nothing to show; an error that comes with clients
    // already received lets the list stay.
    if (etat.aErreur() && !etat.aDonnee()) {
        remplacerCorps(texteCentreEcran(QStringLiteral("Erreur : ") + descriptionEchec(etat.exception()),
                                        QStringLiteral("erreurClients"), this));
        return;
    }
    if (!etat.aDonnee()) {
        remplacerCorps(pageChargement(this));
        return;
    }
    if (etat.valeur()->isEmpty()) {
        remplacerCorps(
            texteCentreEcran(QStringLiteral("Aucun client."), QStringLiteral("aucunClient"), this));
        return;
    }
    // The field is rebuilt when none is on screen or when the boutique has changed. For a plain
    // update of the same boutique it is kept, so that the user does not lose the search in
    // progress.
    if (!m_recherche || m_boutiqueListe != boutique) {
        auto* recherche = new ListSearchField(QStringLiteral("Rechercher un client..."), this);
        recherche->setObjectName(QStringLiteral("rechercheClients"));
        // The new field is not recorded yet, so this call clears m_recherche; the assignment has
        // to come after it.
        remplacerCorps(recherche);
        m_recherche = recherche;
        m_boutiqueListe = boutique;
    }
    // The function builds a fresh model and view for the clients that the search retains, so
    // neither has to follow later changes.
    m_recherche->definirElements<AppClient>(
        trier(*etat.valeur()), &texteRecherche, [this](const QList<AppClient>& retenus) -> QWidget* {
            auto* modele =
                new ModeleListe<AppClient>([](const AppClient& c) { return c.id; },
                                           [](const AppClient& c, int role) {
                                               return role == Qt::DisplayRole ? QVariant(c.nom) : QVariant();
                                           });
            modele->remplacer(retenus);
            auto* liste =
                new VueListeCartes(nullptr, [this, modele](const QModelIndex& index, QWidget* parent) {
                    const AppClient& client = modele->ligne(index.row());
                    auto* carte = new CarteClient(client, parent);
                    // The walk-in client's card gets no click handler. For the others the id is
                    // copied, because the handler can run long after this reference to the model's
                    // row is gone.
                    if (!client.estClientDivers) {
                        const QString id = client.id;
                        connect(carte, &QPushButton::clicked, this, [this, id] {
                            this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/clients/") + id);
                        });
                    }
                    return static_cast<QWidget*>(carte);
                });
            liste->setObjectName(QStringLiteral("listeClients"));
            // A view does not own the model it is given. Making it the parent frees both together
            // and keeps the pointer captured by the card builder valid as long as the view exists.
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}

// m_recherche must be set only while the field is the body. If it survived a move to the empty
// page, construire() would later update a field no longer on screen instead of putting a new one
// there.
void ClientsListScreen::remplacerCorps(QWidget* corps)
{
    if (corps != m_recherche.data())
        m_recherche.clear();
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}

// Takes the code by value because the coroutine goes on after the signal that delivered it has
// returned.
QCoro::Task<> ClientsListScreen::traiterCode(QString code)
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    // The screen can be closed during the look-up. This guard lives in the coroutine's frame and
    // is tested before anything touches the screen again.
    QPointer<ClientsListScreen> moi(this);
    QCoro::Task<std::optional<AppClient>> recherche =
        conteneur().lire(clientRepositoryProvider)->rechercherClientParCode(*boutique, code);
    const std::optional<AppClient> trouve = co_await std::move(recherche);
    if (!moi)
        co_return;
    if (!trouve) {
        afficherMessage(this, QStringLiteral("Aucun client trouvé pour ce code."), BarreMessage::Genre::Info,
                        4000);
        co_return;
    }
    // Matches the list, where the walk-in client's card opens no page either.
    if (trouve->estClientDivers) {
        afficherMessage(this, QStringLiteral("Ce code correspond au Client Divers."),
                        BarreMessage::Genre::Info, 4000);
        co_return;
    }
    conteneur().lire(appRouterProvider)->push(QStringLiteral("/clients/") + trouve->id);
}
