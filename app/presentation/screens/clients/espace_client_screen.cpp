/*
 * Gives a signed-in client a personal page with the contracts to sign, the linked boutiques with a
 * booking button, and sign-out. The constructor builds the four pages of a stack once, and
 * construire picks one from the state of the profile. The first time it sees a client profile, it
 * also schedules a single load of the contracts. The contract and boutique blocks are permanent
 * containers that their own methods empty and refill. Boutique names arrive later, through one
 * server call that the tiles share and whose result is cached.
 */
#include "app/presentation/screens/clients/espace_client_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/services/appel_fonction_client.h"
#include "app/core/session/deconnexion.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/clients/mes_rdv_client_screen.h"
#include "app/presentation/screens/clients/reserver_rdv_client_screen.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/boite_teintee.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/disposition/vider_disposition.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"

namespace
{

// The values are indexes into m_pages, so their order must match the order in which the
// constructor adds the pages: a page inserted in between would shift those after it.
enum Page { chargement, erreurProfil, accesRefuse, contenu };

// A missing key or a value that is not text gives an empty string, so callers can read server
// replies without checking types first.
QString texte(const Carte& carte, const QString& cle)
{
    const Valeur& v = carte.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// Returns a reference either into carte or to a shared empty list, so that a missing list simply
// means no iterations. The map must outlive the use of the result.
const Liste& liste(const Carte& carte, const QString& cle)
{
    static const Liste vide;
    const Valeur& v = carte.valeur(cle);
    return v.estListe() ? v.liste() : vide;
}

QLabel* titreSection(const QString& texte, const QString& nom, QWidget* parent)
{
    return texteEcran(texte, nom, AppTextStyles::titre(), parent);
}

} // namespace

EspaceClientScreen::EspaceClientScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("espaceClientScreen"));
    AppTheme::fondEcran(*this);
    auto* exterieur = new QVBoxLayout(this);
    exterieur->setContentsMargins(0, 0, 0, 0);
    exterieur->setSpacing(0);
    exterieur->addWidget(new BarreApplication(QStringLiteral("Mon espace"), this));
    m_pages = new QStackedWidget(this);
    exterieur->addWidget(m_pages, 1);
    m_pages->addWidget(pageChargement(m_pages));
    // Created without text, because construire writes the message when the profile fails.
    m_erreurProfil = texteErreurCentreEcran(QString(), QStringLiteral("erreurProfil"), m_pages);
    m_pages->addWidget(m_erreurProfil);
    m_pages->addWidget(
        texteCentreEcran(QStringLiteral("Accès non autorisé."), QStringLiteral("accesRefuse"), m_pages));

    auto* page = new QWidget(m_pages);
    auto* pageColonne = new QVBoxLayout(page);
    pageColonne->setContentsMargins(0, 0, 0, 0);
    const ColonneDefilante defilante = colonneDefilante(page, 24, 16);
    // The scrolling area takes the spare height, while the footer is added to the outer column
    // below it and so stays visible however long the content is.
    pageColonne->addWidget(defilante.zone, 1);
    QWidget* corps = defilante.contenu;
    QVBoxLayout* colonne = defilante.colonne;
    colonne->addWidget(texteEcran(QStringLiteral("Bienvenue !"), QStringLiteral("bienvenue"),
                                  AppTextStyles::titreGrand(), corps));
    QLabel* annonce =
        texteEcran(QStringLiteral("Votre espace client complet (historique, points de fidélité, "
                                  "rendez-vous) sera bientôt disponible ici."),
                   QStringLiteral("annonce"), AppTextStyles::texteCourant(), corps);
    annonce->setWordWrap(true);
    colonne->addWidget(annonce);
    // This container keeps the contracts' place above the appointments button. Its content is
    // replaced as the state changes, so the rest of the page does not have to be rebuilt.
    m_blocContrats = new QWidget(corps);
    m_dispositionContrats = new QVBoxLayout(m_blocContrats);
    m_dispositionContrats->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(m_blocContrats);
    auto* mesRdv = new PrimaryButton(
        QStringLiteral("Mes rendez-vous"),
        [this] {
            this->conteneur().lire(appRouterProvider)->pushPage(new MesRdvClientScreen(this->conteneur()));
        },
        corps);
    mesRdv->setObjectName(QStringLiteral("mesRendezVous"));
    colonne->addWidget(mesRdv);
    colonne->addWidget(titreSection(QStringLiteral("Boutiques liées à votre compte"),
                                    QStringLiteral("titreBoutiques"), corps));
    m_blocFiches = new QWidget(corps);
    m_dispositionFiches = new QVBoxLayout(m_blocFiches);
    m_dispositionFiches->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(m_blocFiches);
    colonne->addStretch(1);

    auto* pied = new QHBoxLayout;
    pied->setContentsMargins(24, 8, 24, 16);
    auto* mentions = new SecondaryButton(
        QStringLiteral("Mentions légales"),
        [this] { this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/mentions-legales")); },
        page);
    mentions->setObjectName(QStringLiteral("mentionsLegales"));
    auto* deconnexion = new SecondaryButton(
        QStringLiteral("Se déconnecter"), [this] { lancerDetache(seDeconnecter(), this); }, page);
    deconnexion->setObjectName(QStringLiteral("seDeconnecter"));
    pied->addWidget(mentions);
    pied->addWidget(deconnexion);
    pageColonne->addLayout(pied);
    // Added last, this page has index 3, the value of contenu.
    m_pages->addWidget(page);

    afficherContrats();
    partie([this](Lecteur& l) { construire(l); });
}

// Maps the profile's state to a page. It runs again when the profile changes, so what it starts or
// draws must tolerate repetition: a flag guards the contract load, and afficherFiches compares the
// lists itself.
void EspaceClientScreen::construire(Lecteur& l)
{
    const auto profil = l.watch(currentUserProfileProvider);
    // Tested first, so an error takes precedence over data from an earlier reading.
    if (profil.aErreur()) {
        m_erreurProfil->setText(QStringLiteral("Erreur : ") + descriptionEchec(profil.exception()));
        m_pages->setCurrentIndex(erreurProfil);
        return;
    }
    // The spinner is for a load without data. A refresh that still has the earlier profile leaves
    // the page in place.
    if (profil.enChargement() && !profil.aDonnee()) {
        m_pages->setCurrentIndex(chargement);
        return;
    }
    const std::optional<AppUserProfile> p = profilCourant(profil);
    // A missing profile and an account of another type end on the same page, before any contract
    // or boutique is loaded.
    if (!p || p->typeCompte != AppTypeCompte::client) {
        m_pages->setCurrentIndex(accesRefuse);
        return;
    }
    // The flag is set before the load is scheduled, so that further profile changes do not start a
    // second one.
    if (!m_chargementLance) {
        m_chargementLance = true;
        // Deferred to the next turn of the event loop, since the load redraws the contract block
        // as soon as it starts and should not do so in the middle of this build. With this as
        // context, the timer is dropped if the screen is destroyed first.
        QTimer::singleShot(0, this, [this] { lancerDetache(_chargerContratsEnAttente(), this); });
    }
    afficherFiches(p->fichesLiees);
    m_pages->setCurrentIndex(contenu);
}

// Redraws the contract block from three members, in order of precedence: loading, error, list. It
// must be called after each change to them.
void EspaceClientScreen::afficherContrats()
{
    viderDisposition(m_dispositionContrats);
    if (m_chargementContrats) {
        m_dispositionContrats->addWidget(
            indicateurProgression(m_blocContrats, QStringLiteral("chargementContrats")), 0, Qt::AlignHCenter);
        return;
    }
    if (m_erreurContrats) {
        QLabel* erreur = ligneMessage(QStringLiteral("erreurContrats"), CouleursApp::erreur, m_blocContrats);
        definirMessage(erreur,
                       QStringLiteral("Erreur lors du chargement des contrats : ") + *m_erreurContrats);
        m_dispositionContrats->addWidget(erreur);
        return;
    }
    // Without contracts the block stays empty, title included.
    if (m_contrats.isEmpty())
        return;
    m_dispositionContrats->addWidget(
        titreSection(QStringLiteral("Contrats à signer"), QStringLiteral("titreContrats"), m_blocContrats));
    for (const ContratAvecBoutique& c : m_contrats) {
        QFrame* carte =
            boiteTeintee(QStringLiteral("carteContrat"), CouleursApp::secondaire, 12, m_blocContrats);
        auto* ligne = new QHBoxLayout(carte);
        QLabel* nom =
            texteEcran(c.modeleNom, QStringLiteral("modeleContrat"), AppTextStyles::sousTitre(), carte);
        nom->setWordWrap(true);
        ligne->addWidget(nom, 1);
        // The handler holds its own copy of the contract, because m_contrats may have been
        // replaced by the time of the click.
        auto* signer = new PrimaryButton(
            QStringLiteral("Signer"), [this, c] { lancerDetache(_signerContrat(c), this); }, carte);
        signer->setObjectName(QStringLiteral("signer/") + c.contratId);
        ligne->addWidget(signer);
        m_dispositionContrats->addWidget(carte);
    }
}

void EspaceClientScreen::afficherFiches(const QList<AppFicheClientLiee>& fiches)
{
    // Skips the redraw when the list is unchanged, which keeps names already resolved on screen.
    // m_fichesConnues is needed for the first call: an empty first list equals the empty initial
    // value, yet the "Aucune fiche" line still has to be drawn.
    if (m_fichesConnues && fiches == m_fichesAffichees)
        return;
    m_fichesConnues = true;
    m_fichesAffichees = fiches;
    viderDisposition(m_dispositionFiches);
    if (fiches.isEmpty()) {
        m_dispositionFiches->addWidget(
            texteEcran(QStringLiteral("Aucune fiche client trouvée pour votre numéro."),
                       QStringLiteral("aucuneFiche"), AppTextStyles::texteCourant(), m_blocFiches));
        return;
    }
    for (int i = 0; i < fiches.size(); ++i) {
        const AppFicheClientLiee fiche = fiches[i];
        // The position makes the object names distinct: the first tile has "nomBoutique/0" and
        // "reserver/0".
        const QString n = QString::number(i);
        QFrame* tuile =
            boiteTeintee(QStringLiteral("tuileBoutique"), CouleursApp::primaire, 12, m_blocFiches);
        auto* ligne = new QHBoxLayout(tuile);
        auto* textes = new QVBoxLayout;
        QLabel* titre = texteEcran(QStringLiteral("Chargement..."), QStringLiteral("nomBoutique/") + n,
                                   AppTextStyles::sousTitre(), tuile);
        textes->addWidget(titre);
        textes->addWidget(texteEcran(fiche.boutiqueId, QStringLiteral("idBoutique/") + n,
                                     AppTextStyles::texteLeger(), tuile));
        ligne->addLayout(textes, 1);
        auto* reserver = new PrimaryButton(
            QStringLiteral("Réserver"),
            [this, fiche] {
                this->conteneur()
                    .lire(appRouterProvider)
                    ->pushPage(
                        new ReserverRdvClientScreen(this->conteneur(), fiche.boutiqueId, fiche.clientId));
            },
            tuile);
        reserver->setObjectName(QStringLiteral("reserver/") + n);
        ligne->addWidget(reserver);
        m_dispositionFiches->addWidget(tuile);
        // Each tile starts its own wait, and its title reads "Chargement..." until the name or the
        // fallback arrives.
        lancerDetache(nommerTuile(titre, fiche.boutiqueId), this);
    }
}

// The label is held by a guarded pointer because a new list can destroy the tile during the wait.
// The name is then dropped for that tile.
QCoro::Task<> EspaceClientScreen::nommerTuile(QPointer<QLabel> titre, QString boutiqueId)
{
    QPointer<EspaceClientScreen> moi(this);
    QCoro::Task<QString> nom = _resoudreNomBoutique(boutiqueId);
    const QString resolu = co_await std::move(nom);
    if (moi && titre)
        titre->setText(resolu);
}

// Looks in the cache first, then waits for the shared call. A failed call or an unlisted boutique
// gives the id itself, so the tile gets a text in those cases too.
QCoro::Task<QString> EspaceClientScreen::_resoudreNomBoutique(QString boutiqueId)
{
    if (m_nomsBoutiques.contains(boutiqueId))
        co_return m_nomsBoutiques.value(boutiqueId);
    QPointer<EspaceClientScreen> moi(this);
    // The first caller starts the call and the others find it here: three tiles lead to one
    // request. After a success the task is kept, so an unlisted id does not trigger another
    // request.
    if (!m_chargementNoms) {
        // The lambda must not capture anything: it is a temporary that is gone after this
        // statement, while its coroutine may still be running.
        m_chargementNoms.emplace([]() -> QCoro::Task<QHash<QString, QString>> {
            QCoro::Task<Carte> appel =
                AppelFonctionClient::appeler(QStringLiteral("lireNomsBoutiquesClient"), {});
            const Carte reponse = co_await std::move(appel);
            QHash<QString, QString> noms;
            for (const Valeur& e : liste(reponse, QStringLiteral("boutiques"))) {
                if (!e.estCarte())
                    continue;
                const QString id = texte(e.carte(), QStringLiteral("boutique_id"));
                const QString nom = texte(e.carte(), QStringLiteral("nom_boutique"));
                // Incomplete entries are left out, so their boutique falls back to its id instead
                // of showing a blank title.
                if (!id.isEmpty() && !nom.isEmpty())
                    noms.insert(id, nom);
            }
            co_return noms;
        }());
    }
    // A local copy, because another waiter may reset the member after a failure while this one is
    // still waiting.
    const TachePartagee<QHash<QString, QString>> chargement = *m_chargementNoms;
    try {
        QCoro::Task<QHash<QString, QString>> attente = chargement.attendre();
        const QHash<QString, QString> noms = co_await std::move(attente);
        if (!moi)
            co_return boutiqueId;
        m_nomsBoutiques.insert(noms);
    } catch (...) {
        // Forgetting the failed task lets a later request try again. Otherwise the same failure
        // would be returned each time.
        if (moi)
            m_chargementNoms.reset();
        co_return boutiqueId;
    }
    // If "b7" is not in the reply, the tile shows "b7".
    co_return m_nomsBoutiques.value(boutiqueId, boutiqueId);
}

// Shows the spinner, calls the server and gathers the outcome in local variables. The members are
// written only once the screen is known to be still open.
QCoro::Task<> EspaceClientScreen::_chargerContratsEnAttente()
{
    QPointer<EspaceClientScreen> moi(this);
    m_chargementContrats = true;
    m_erreurContrats.reset();
    afficherContrats();
    QList<ContratAvecBoutique> contrats;
    std::optional<QString> erreur;
    try {
        QCoro::Task<Carte> appel =
            AppelFonctionClient::appeler(QStringLiteral("lireContratsASignerClient"), {});
        const Carte reponse = co_await std::move(appel);
        for (const Valeur& e : liste(reponse, QStringLiteral("contrats")))
            if (e.estCarte())
                contrats.append({texte(e.carte(), QStringLiteral("boutique_id")),
                                 texte(e.carte(), QStringLiteral("contrat_id")),
                                 texte(e.carte(), QStringLiteral("modele_nom"))});
    } catch (...) {
        erreur = descriptionEchec(std::current_exception());
    }
    if (!moi)
        co_return;
    // On an error the earlier list is left alone, and afficherContrats shows the error in its
    // place.
    if (erreur)
        m_erreurContrats = erreur;
    else
        m_contrats = contrats;
    // Must come before the redraw, which tests this flag first and would otherwise show the
    // spinner again.
    m_chargementContrats = false;
    afficherContrats();
}

QCoro::Task<> EspaceClientScreen::seDeconnecter()
{
    QPointer<EspaceClientScreen> moi(this);
    // The container is taken before the wait, so the code after it does not have to go through the
    // screen to reach the router.
    Conteneur& c = conteneur();
    QCoro::Task<> deconnexion = deconnecterProprement(c);
    co_await std::move(deconnexion);
    // Goes to the sign-in page only if this screen is still on display. If the sign-out has
    // already led elsewhere, that page is left in place.
    if (moi && moi->isVisible())
        c.lire(appRouterProvider)->go(QStringLiteral("/client/login"));
}
