/*
 * Builds the staff home page as a fixed frame plus a part rebuilt from provider state. The
 * constructor lays out the header and status panels once in m_colonne; construire(), registered
 * through partie(), then inserts the conflicts link and a block with the shop line, the access
 * notice, the invitations banner and the entry buttons. The link is replaced only when the active
 * shop changes, while the block is replaced on each run. Buttons act through the router, the
 * sign-out coroutine or a write to the active shop id, which construire() itself watches.
 */
#include "app/presentation/screens/boutique/dashboard_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/boutiques_accessibles_providers.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/router/app_routes.h"
#include "app/presentation/screens/boutique/deconnexion_ecran.h"
#include "app/presentation/screens/boutique/entrees_dashboard.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutique/banniere_invitations.h"
#include "app/presentation/widgets/boutique/cold_start_phase3_indicator.h"
#include "app/presentation/widgets/boutons/bouton_texte_rouge.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/caisse/session_caisse_widget.h"
#include "app/presentation/widgets/demandes/bouton_demandes_catalogue.h"
#include "app/presentation/widgets/informations/cloche_informations_widget.h"
#include "app/presentation/widgets/notifications/cloche_notifications_widget.h"
#include "app/presentation/widgets/shell/lien_conflits_sync.h"
#include "app/presentation/widgets/shell/operations_en_attente_badge.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"

namespace
{

const QString routeCentreAide = QStringLiteral("/centre-aide");

QLabel* ligneTexte(const QString& nom, const QString& texte, QWidget* parent)
{
    auto* ligne = new QLabel(texte, parent);
    ligne->setObjectName(nom);
    ligne->setWordWrap(true);
    appliquerStyleTexte(ligne, AppTextStyles::texteCourant());
    return ligne;
}

} // namespace

DashboardScreen::DashboardScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    AppTheme::fondEcran(*this);

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setFocusPolicy(Qt::NoFocus);
    defilement->viewport()->setAutoFillBackground(false);
    auto* contenu = new QWidget(defilement);
    contenu->setMaximumWidth(560);
    m_colonne = new QVBoxLayout(contenu);
    m_colonne->setContentsMargins(24, 24, 24, 24);
    m_colonne->setSpacing(12);

    auto* entete = new QHBoxLayout;
    auto* titre = new QLabel(QStringLiteral("Dashboard"), contenu);
    titre->setObjectName(QStringLiteral("titreDashboard"));
    appliquerStyleTexte(titre, AppTextStyles::titreGrand());
    entete->addWidget(titre, 1);
    if (routeConstruite(routeCentreAide)) {
        auto* aide = new QToolButton(contenu);
        aide->setObjectName(QStringLiteral("boutonCentreAide"));
        aide->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
        aide->setToolTip(QStringLiteral("Centre d'aide"));
        aide->setAutoRaise(true);
        // The explicit this-> reaches the inherited accessor: the constructor parameter has the
        // same name and is not captured by the lambda.
        connect(aide, &QToolButton::clicked, this,
                [this] { this->conteneur().lire(appRouterProvider)->push(routeCentreAide); });
        entete->addWidget(aide);
    }
    entete->addWidget(new ClocheNotificationsWidget(conteneur, contenu));
    entete->addWidget(new ClocheInformationsWidget(conteneur, contenu));
    m_colonne->addLayout(entete);
    m_colonne->addWidget(new OperationsEnAttenteBadge(conteneur, contenu), 0, Qt::AlignLeft);
    m_colonne->addWidget(new ColdStartPhase3Indicator(conteneur, contenu));
    // At this point the column holds the header, the badge and the warm-up indicator, so the index
    // is 3. It stays valid because later insertions happen at or after it.
    m_positionLien = m_colonne->count();
    // The conflicts link is inserted before the cash-session panel.
    m_colonne->addWidget(new SessionCaisseWidget(conteneur, contenu));
    m_colonne->addStretch(1);

    // The scroll area stretches its widget to the viewport, so the 560-pixel limit sits on an
    // inner widget that this wrapper centres: in a viewport 1000 wide, 220 is left on each side.
    auto* centre = new QWidget(defilement);
    auto* centrage = new QHBoxLayout(centre);
    centrage->setContentsMargins(0, 0, 0, 0);
    centrage->addWidget(contenu);
    defilement->setWidget(centre);
    racine->addWidget(defilement);

    // Comes last because construire() needs m_colonne and m_positionLien, and counts on the
    // stretch being the column's final item.
    partie([this](Lecteur& l) { construire(l); });
}

bool DashboardScreen::routeConstruite(const QString& route)
{
    return routeEnregistree(route);
}

// The providers are watched before any branch, so each run depends on the same set whatever the
// data. Values still loading or failed fall back to the least: no profile means not the owner, no
// permissions means an empty map, no list means no shop line, no detail means zero withdrawn
// shops.
void DashboardScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    l.watch(enregistrerActiviteBoutiqueProvider);
    const EtatAsync<QList<AppBoutiqueResume>> liste = l.watch(accessibleBoutiquesProvider);
    const EtatAsync<BoutiquesAccessibles> detail = l.watch(accessibleBoutiquesDetailProvider);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const EtatAsync<Carte> etatPermissions = l.watch(currentPermissionsProvider);

    const bool proprietaire = profil && profil->typeCompte == AppTypeCompte::proprietaire;
    const Carte permissions =
        etatPermissions.genre() == EtatAsync<Carte>::Genre::Donnee ? *etatPermissions.valeur() : Carte();
    std::optional<QString> nomBoutique;
    if (boutique && liste.genre() == EtatAsync<QList<AppBoutiqueResume>>::Genre::Donnee) {
        for (const AppBoutiqueResume& b : *liste.valeur()) {
            if (b.id == *boutique) {
                nomBoutique = b.nom;
                break;
            }
        }
    }
    const int refusees = detail.genre() == EtatAsync<BoutiquesAccessibles>::Genre::Donnee
                             ? detail.valeur()->nombreRefusees
                             : 0;

    QWidget* contenu = m_colonne->parentWidget();
    // Two levels of optional: the outer one is empty until a link has been built, the inner one is
    // empty when no shop is active. A first run with no shop therefore still builds a link, and a
    // second one with no shop keeps it.
    if (!m_boutiqueLien || *m_boutiqueLien != boutique) {
        if (m_lienConflits) {
            m_lienConflits->hide();
            m_lienConflits->deleteLater();
        }
        m_lienConflits = new LienConflitsSync(conteneur(), boutique, contenu);
        m_colonne->insertWidget(m_positionLien, m_lienConflits, 0, Qt::AlignLeft);
        m_boutiqueLien = boutique;
    }

    // The old block is hidden at once so that it takes no room beside the new one, and deleted
    // later because this run may have been set off by a click on one of its own buttons, which
    // must outlive its signal.
    if (m_variable) {
        m_variable->hide();
        m_variable->deleteLater();
    }
    m_variable = new QWidget(contenu);
    auto* variable = new QVBoxLayout(m_variable);
    variable->setContentsMargins(0, 0, 0, 0);
    variable->setSpacing(12);
    if (nomBoutique)
        variable->addWidget(ligneTexte(QStringLiteral("ligneBoutiqueActive"),
                                       QStringLiteral("Boutique active : ") + *nomBoutique, m_variable));
    if (refusees > 0) {
        QLabel* retraits =
            ligneTexte(QStringLiteral("ligneRetraits"),
                       QStringLiteral("Vous n'avez plus accès à ") + QString::number(refusees) +
                           QStringLiteral(" boutique(s). Contactez le propriétaire."),
                       m_variable);
        retraits->setAlignment(Qt::AlignCenter);
        variable->addWidget(retraits);
    }
    variable->addWidget(new BanniereInvitations(conteneur(), m_variable));
    variable->addWidget(construireEntrees(proprietaire, permissions, boutique));
    // The last item is the stretch, so count() - 1 puts the block just above it. On the first run
    // the column has header, badge, indicator, link, cash panel and stretch, count 6, and the
    // block goes to index 5.
    m_colonne->insertWidget(m_colonne->count() - 1, m_variable);
}

// Uses m_variable as parent, so construire() must have created the new block first. Entries keep
// the order given by entreesDashboard(); a break inside a case leaves only the switch, so an entry
// that cannot be shown is skipped and the loop goes on.
QWidget* DashboardScreen::construireEntrees(bool proprietaire,
                                            const Carte& permissions,
                                            const std::optional<QString>& boutique)
{
    auto* bloc = new QWidget(m_variable);
    bloc->setObjectName(QStringLiteral("entreesDashboard"));
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 8, 0, 0);
    colonne->setSpacing(10);
    for (const EntreeDashboard& e : entreesDashboard(proprietaire, permissions)) {
        switch (e.genre) {
        case EntreeDashboard::Genre::ouvrir: {
            if (!routeConstruite(e.route))
                break;
            const QString route = e.route;
            auto action = [this, route] { conteneur().lire(appRouterProvider)->push(route); };
            BoutonApp* bouton = e.secondaire
                                    ? static_cast<BoutonApp*>(new SecondaryButton(e.libelle, action, bloc))
                                    : new PrimaryButton(e.libelle, action, bloc);
            bouton->setObjectName(QStringLiteral("entree") + route);
            colonne->addWidget(bouton);
            break;
        }
        case EntreeDashboard::Genre::demandesCatalogue: {
            // This button is tied to one shop, so the test comes before the dereference of
            // boutique.
            if (!boutique || !routeConstruite(e.route))
                break;
            auto* bouton = new BoutonDemandesCatalogue(conteneur(), *boutique, bloc);
            bouton->setObjectName(QStringLiteral("entree") + e.route);
            colonne->addWidget(bouton);
            break;
        }
        case EntreeDashboard::Genre::changerBoutique: {
            // The gate then shows its choice, or opens the only shop again.
            auto* bouton = new SecondaryButton(
                e.libelle, [this] { conteneur().ecrire(activeBoutiqueIdProvider, std::optional<QString>()); },
                bloc);
            bouton->setObjectName(QStringLiteral("changerBoutique"));
            colonne->addWidget(bouton);
            break;
        }
        case EntreeDashboard::Genre::deconnecter: {
            QPushButton* lien = boutonTexteRouge(QStringLiteral("seDeconnecter"), e.libelle, bloc);
            // The coroutine takes QPointers, so it notices if the container or this screen
            // disappears while the sign-out is running.
            connect(lien, &QPushButton::clicked, this,
                    [this] { lancerDetache(deconnecterPuisAllerConnexion(&conteneur(), this), this); });
            colonne->addWidget(lien, 0, Qt::AlignHCenter);
            break;
        }
        }
    }
    return bloc;
}
