/*
 * Shows a reseller's collaborators as cards under a box of totals, and leads to the creation form
 * and to each detail page. The watched profile decides access, and the first profile that grants
 * it starts a load. Loading records its result in members, and afficher() then replaces the whole
 * body below the title bar with one built from them. Opening another route also arranges a check
 * for the return, which reloads only if a shared flag says the list has changed.
 */
#include "app/presentation/screens/reseau/collaborateurs_dealer_liste_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/reseau/collaborateur_dealer_repository.h"
#include "app/core/utils/forfaits/formats_credit.h"
#include "app/core/utils/texte/date_courte_collaborateur.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/reseau/collaborateurs_dealer_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/disposition/boite_teintee.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/au_prochain_affichage.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "app/presentation/widgets/forfaits/elements_dette_credit.h"
#include "app/presentation/widgets/reseau/pastille_statut_collaborateur.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"

namespace
{

// A network account with no life-cycle status counts as a dealer; one with any other status
// doesn't, nor does any other account type.
bool estDealer(const AppUserProfile& p)
{
    return p.typeCompte == AppTypeCompte::reseau &&
           p.statutCycleVie.value_or(QStringLiteral("dealer")) == QLatin1String("dealer");
}

QWidget* carte(const AppCollaborateurDealer& c, std::function<void()> ouvrir, QWidget* parent)
{
    auto* carte = new CarteCliquable(std::move(ouvrir), parent);
    carte->setObjectName(QStringLiteral("carteCollaborateur"));
    carte->setAccessibleName(c.id);
    carte->setCursor(Qt::PointingHandCursor);
    // The name selector confines the white rounded background to the card; an unscoped rule would
    // also reach the widgets inside it.
    carte->setStyleSheet(
        QStringLiteral("QFrame#carteCollaborateur { background: white; border-radius: 12px; }"));
    auto* ligne = new QHBoxLayout(carte);
    ligne->setContentsMargins(16, 12, 16, 12);
    auto* colonne = new QVBoxLayout;
    auto* entete = new QHBoxLayout;
    entete->addWidget(texteEcran(c.nom, QStringLiteral("nomCollaborateur"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte));
    entete->addWidget(new PastilleStatutCollaborateur(c.estActif(), carte));
    entete->addStretch(1);
    colonne->addLayout(entete);
    ajouterLigneTexte(colonne, c.email, QStringLiteral("email"));
    ajouterLigneTexte(
        colonne, QStringLiteral("Enveloppe restante : ") + formaterMontantEntier(double(c.enveloppeRestante)),
        QStringLiteral("enveloppe"));
    ajouterLigneTexte(colonne,
                      QStringLiteral("Total distribué : ") + formaterMontantEntier(double(c.totalDistribue)),
                      QStringLiteral("distribue"));
    ajouterLigneTexte(colonne, QStringLiteral("Opérations : ") + QString::number(c.nbOperations),
                      QStringLiteral("operations"));
    ajouterLigneTexte(colonne,
                      QStringLiteral("Dernière distribution : ") +
                          formaterDateCourteCollaborateur(c.derniereDistribution),
                      QStringLiteral("derniereDistribution"));
    ligne->addLayout(colonne, 1);
    ligne->addWidget(
        texteEcran(QStringLiteral("›"), QStringLiteral("chevron"), AppTextStyles::titre(), carte));
    // Has to come after the column is attached: the labels added to it without a parent only
    // become children of the card at that moment. The search is recursive and makes labels ignore
    // the mouse, so a click on a text reaches the card beneath and opens it.
    for (QLabel* l : carte->findChildren<QLabel*>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return carte;
}

// Stacks the value above its caption. Only the value gets an object name, as the caption is fixed
// text.
QWidget* chiffre(const QString& libelle, const QString& valeur, const QString& nom, QWidget* parent)
{
    auto* bloc = new QWidget(parent);
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(texteEcran(valeur, nom, AppTextStyles::titre(), bloc), 0, Qt::AlignHCenter);
    colonne->addWidget(texteEcran(libelle, {}, AppTextStyles::texteCourant(), bloc), 0, Qt::AlignHCenter);
    return bloc;
}

} // namespace

// The title bar is built once. Only the content of m_zoneCorps is replaced later, by construire()
// and afficher().
CollaborateursDealerListeScreen::CollaborateursDealerListeScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("collaborateursDealerListeScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Mes collaborateurs"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    partie([this](Lecteur& l) { construire(l); });
}

void CollaborateursDealerListeScreen::construire(Lecteur& l)
{
    const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
    // The waiting page is for a profile with no data yet. A refresh that still carries the
    // previous profile goes on below, so the list doesn't disappear.
    if (profil.enChargement() && !profil.aDonnee())
        return remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
    const std::optional<AppUserProfile> p = profilCourant(profil);
    // Recomputed for each profile received, so access can be withdrawn while the screen is open.
    m_accesAutorise = p && estDealer(*p);
    // Later profile changes redraw from the members without asking the repository again. The flag
    // is raised before the launch, so a profile arriving during the load doesn't start a second
    // one.
    if (m_accesAutorise && !m_chargeAuMoinsUneFois) {
        m_chargeAuMoinsUneFois = true;
        lancerDetache(_charger(), this);
    }
    afficher();
}

// Each way out leaves m_chargement false and the body redrawn, except when the screen has been
// destroyed during the wait.
QCoro::Task<> CollaborateursDealerListeScreen::_charger()
{
    // Read anew at every load, so the list requested is that of the account signed in at that
    // time. The local copy keeps the uid available across the suspension.
    const std::optional<UtilisateurCloud> utilisateur =
        conteneur().lire(firebaseAuthProvider)->utilisateurActuel();
    if (!utilisateur) {
        m_chargement = false;
        m_erreur = QStringLiteral("Connexion requise. Reconnectez-vous puis réessayez.");
        afficher();
        co_return;
    }
    m_chargement = true;
    // The success path doesn't touch m_erreur; without this reset, corps() would go on showing an
    // old failure instead of the new list.
    m_erreur.reset();
    afficher();
    // Becomes null if the screen is destroyed during the wait, and is therefore taken before
    // co_await.
    QPointer<CollaborateursDealerListeScreen> moi(this);
    // Remains empty after any exception, which is the only sign of failure: all causes lead to the
    // same message.
    std::optional<ListeCollaborateursDealer> liste;
    try {
        const std::shared_ptr<CollaborateurDealerRepository> depot =
            conteneur().lire(collaborateurDealerRepositoryProvider);
        liste = co_await depot->lister(utilisateur->uid);
    } catch (...) {
    }
    if (!moi)
        co_return;
    // The records and the truncation mark change together and only on success.
    if (liste) {
        m_collaborateurs = liste->collaborateurs;
        m_tronquee = liste->tronquee;
    } else {
        m_erreur = QStringLiteral(
            "Impossible de lire la liste pour le moment. Vérifiez votre connexion et réessayez.");
    }
    // Lowered before the redraw, because corps() tests loading first and would hide both the list
    // and the error.
    m_chargement = false;
    afficher();
}

// The flag is lowered before the load starts, so a change signalled during the load raises it
// again and is seen at the next check.
void CollaborateursDealerListeScreen::_actualiserSiChange()
{
    if (!conteneur().lire(collaborateursDealerAActualiserProvider))
        return;
    conteneur().ecrire(collaborateursDealerAActualiserProvider, false);
    lancerDetache(_charger(), this);
}

// The extra travels with the route: a card passes its record, so the detail page can open with it,
// and the creation button passes nothing.
void CollaborateursDealerListeScreen::ouvrir(const QString& chemin, std::any extra)
{
    conteneur().lire(appRouterProvider)->push(chemin, std::move(extra));
    auProchainAffichage(this, [this] { _actualiserSiChange(); });
}

void CollaborateursDealerListeScreen::afficher()
{
    // Access comes before any loading state, so an answer that arrives after access was withdrawn
    // doesn't bring the list back.
    if (!m_accesAutorise)
        return remplacerCorpsEcran(m_corps,
                                   texteCentreEcran(QStringLiteral("— Accès restreint —"),
                                                    QStringLiteral("etatCollaborateurs"), this),
                                   m_zoneCorps);
    remplacerCorpsEcran(m_corps, corps(), m_zoneCorps);
}

// Builds a new page at each call and returns as soon as one state applies: loading, error, empty,
// then the list. The explanation and the buttons come first because they are common to all four.
QWidget* CollaborateursDealerListeScreen::corps()
{
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(24, 16, 24, 16);
    colonne->setSpacing(12);
    QFrame* info = boiteTeintee(QStringLiteral("infoCollaborateurs"), CouleursApp::secondaire, 10, page);
    auto* texteInfo = new QVBoxLayout(info);
    QLabel* explication = texteEcran(
        QStringLiteral(
            "Vos collaborateurs distribuent du Crédit Talvo pris sur votre solde, dans la limite de "
            "leur enveloppe. Ils ne voient ni votre solde ni votre Ovami."),
        QStringLiteral("texteInfo"), AppTextStyles::texteCourant(), info);
    explication->setWordWrap(true);
    texteInfo->addWidget(explication);
    colonne->addWidget(info);

    auto* boutons = new QHBoxLayout;
    auto* nouveau = new PrimaryButton(
        QStringLiteral("Nouveau collaborateur"),
        [this] { ouvrir(QStringLiteral("/reseau/collaborateurs/nouveau")); }, page);
    nouveau->setObjectName(QStringLiteral("nouveauCollaborateur"));
    // Set once per page, which is enough since afficher() builds another page when loading starts
    // or ends. It keeps both buttons from being used during a load.
    nouveau->setEnabled(!m_chargement);
    auto* actualiser = new SecondaryButton(
        QStringLiteral("Actualiser"), [this] { lancerDetache(_charger(), this); }, page);
    actualiser->setObjectName(QStringLiteral("actualiser"));
    actualiser->setEnabled(!m_chargement);
    boutons->addWidget(nouveau);
    boutons->addWidget(actualiser);
    boutons->addStretch(1);
    colonne->addLayout(boutons);

    if (m_chargement) {
        colonne->addWidget(indicateurProgression(page, QStringLiteral("chargementCollaborateurs")), 0,
                           Qt::AlignHCenter);
        // Short states end with a stretch that holds the content at the top; the list needs none,
        // as it takes the remaining height itself.
        colonne->addStretch(1);
        return page;
    }
    if (m_erreur) {
        QLabel* erreur =
            texteEcran(*m_erreur, QStringLiteral("erreurCollaborateurs"),
                       AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::erreur)), page);
        erreur->setWordWrap(true);
        colonne->addWidget(erreur);
        colonne->addStretch(1);
        return page;
    }
    // Sums cover the loaded records only, so a truncated list gives partial totals. Two
    // collaborators with 1000 in 3 operations and 500 in 2 show 2, 1500 and 5.
    qint64 distribue = 0;
    qint64 operations = 0;
    for (const AppCollaborateurDealer& c : m_collaborateurs) {
        distribue += c.totalDistribue;
        operations += c.nbOperations;
    }
    QFrame* totaux = boiteTeintee(QStringLiteral("totauxCollaborateurs"), CouleursApp::secondaire, 10, page);
    auto* ligneTotaux = new QHBoxLayout(totaux);
    ligneTotaux->addWidget(chiffre(QStringLiteral("Collaborateurs"), QString::number(m_collaborateurs.size()),
                                   QStringLiteral("totalCollaborateurs"), totaux));
    ligneTotaux->addWidget(chiffre(QStringLiteral("Total distribué"),
                                   formaterMontantEntier(double(distribue)), QStringLiteral("totalDistribue"),
                                   totaux));
    ligneTotaux->addWidget(chiffre(QStringLiteral("Opérations"), QString::number(operations),
                                   QStringLiteral("totalOperations"), totaux));
    colonne->addWidget(totaux);
    if (m_tronquee)
        colonne->addWidget(texteEcran(QStringLiteral("Seuls les 100 premiers sont affichés."),
                                      QStringLiteral("listeTronquee"), AppTextStyles::texteCourant(), page));
    // Tested after the totals are added, so an empty list still shows them, at zero.
    if (m_collaborateurs.isEmpty()) {
        colonne->addWidget(texteCentreEcran(QStringLiteral("Vous n'avez pas encore de collaborateur."),
                                            QStringLiteral("etatCollaborateurs"), page));
        colonne->addStretch(1);
        return page;
    }
    // The id identifies a row. The data function returns an empty value because the cards take the
    // whole record through ligne() instead.
    auto* modele = new ModeleListe<AppCollaborateurDealer>(
        [](const AppCollaborateurDealer& c) { return c.id; },
        [](const AppCollaborateurDealer&, int) { return QVariant(); });
    modele->remplacer(m_collaborateurs);
    auto* liste =
        new VueListeCartes(page, [this, modele](const QModelIndex& index, QWidget* parent) -> QWidget* {
            // Copied so that the click action keeps its own record, independent of the model's
            // later content.
            const AppCollaborateurDealer c = modele->ligne(index.row());
            return carte(
                c, [this, c] { ouvrir(QStringLiteral("/reseau/collaborateurs/") + c.id, c); }, parent);
        });
    liste->setObjectName(QStringLiteral("listeCollaborateurs"));
    // setModel() doesn't take ownership. With the list as parent, the model goes away with the
    // page at each rebuild, and the pointer captured by the card builder lasts as long as the list
    // that uses it.
    modele->setParent(liste);
    liste->setModel(modele);
    colonne->addWidget(liste, 1);
    return page;
}
