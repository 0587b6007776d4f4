/*
 * Lists the collaborators of the active shop below a fixed header, with a search field and an add
 * button. The constructor lays out the permanent parts and leaves an empty zone for the body. One
 * reactive part, construire, watches the shop, the profile, the access rights and the shop's
 * stream, and puts a loading page, an error, an empty notice or the search field into that zone.
 * The search field in turn builds the card list from the rows it retains. Bodies are swapped
 * through remplacerCorps, which keeps m_recherche in step with what is on screen.
 */
#include "app/presentation/screens/boutique/employees_list_screen.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/boutique/app_employe.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/boutique/employe_repository.h"
#include "app/presentation/providers/boutique/acces_gestion_employes.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutique/carte_employe.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/values/texte_erreur.h"

namespace
{
// The family is keyed by shop id, so a change of active shop leads to another stream instead of
// mixing two shops' lists in one.
const auto employesBoutiqueProvider = familleFlux<QString>(
    QStringLiteral("employesBoutiqueProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(employeRepositoryProvider)->ecouterEmployesDeBoutique(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});
} // namespace

EmployeesListScreen::EmployeesListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("employeesListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Collaborateurs"), this));

    m_invitations = new QPushButton(QStringLiteral("Invitations envoyées"), this);
    m_invitations->setObjectName(QStringLiteral("boutonInvitationsEnvoyees"));
    m_invitations->hide();
    connect(m_invitations, &QPushButton::clicked, this, [this] {
        this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/employes/invitations-envoyees"));
    });
    auto* ligneInvitations = new QHBoxLayout;
    ligneInvitations->setContentsMargins(16, 12, 16, 0);
    ligneInvitations->addWidget(m_invitations);
    ligneInvitations->addStretch(1);
    colonne->addLayout(ligneInvitations);

    // Holds the one body that remplacerCorps swaps; the stretch of 1 gives it the height that the
    // header and the button rows leave.
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);

    m_ajouter = boutonAjoutFlottant(QStringLiteral("boutonAjouterCollaborateur"),
                                    QStringLiteral("Nouveau collaborateur"), this);
    m_ajouter->hide();
    connect(m_ajouter, &QPushButton::clicked, this,
            [this] { this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/employes/nouveau")); });
    auto* ligneAjout = new QHBoxLayout;
    ligneAjout->setContentsMargins(16, 8, 16, 16);
    ligneAjout->addStretch(1);
    ligneAjout->addWidget(m_ajouter);
    colonne->addLayout(ligneAjout);

    partie([this](Lecteur& l) { construire(l); });
}

EmployeesListScreen::~EmployeesListScreen() = default;

// Goes through the states in order and returns at the first that applies: no shop, no data yet, no
// row left, then the list. The button visibility is set before these returns, so it is right in
// each state.
void EmployeesListScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const bool gestion = accesGestionEmployes(l).droit;
    // Both buttons need an active shop as well as the right; the optional is tested for holding a
    // value, not for its text.
    m_invitations->setVisible(boutique && gestion);
    m_ajouter->setVisible(boutique && gestion);
    if (!boutique) {
        remplacerCorps(pageChargement(this));
        return;
    }
    const EtatAsync<QList<AppEmploye>> etat = l.watch(employesBoutiqueProvider(*boutique));
    if (!etat.aDonnee()) {
        if (etat.aErreur()) {
            QLabel* erreur = texteCentreEcran(QStringLiteral("Erreur : ") + texteErreur(etat.exception()),
                                              QStringLiteral("erreurEmployes"), this);
            erreur->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
            remplacerCorps(erreur);
        } else {
            remplacerCorps(pageChargement(this));
        }
        return;
    }
    // The signed-in user's own row only when he may manage himself.
    const QString moi = profil ? profil->uid : QString();
    // With rows A, B and C and the signed-in user B, the list is A and C, unless B has
    // autoriseAutoGestion, which keeps all three. The emptiness test comes after this filter, so a
    // shop whose only row is the user's own can show the empty notice.
    QList<AppEmploye> lignes;
    for (const AppEmploye& employe : *etat.valeur()) {
        if (employe.id != moi || employe.autoriseAutoGestion)
            lignes.append(employe);
    }
    if (lignes.isEmpty()) {
        remplacerCorps(texteCentreEcran(QStringLiteral("Aucun collaborateur pour cette boutique."),
                                        QStringLiteral("aucunEmploye"), this));
        return;
    }
    // While the shop stays the same, a new list from the stream refills the existing field, so the
    // one the user may be typing in is not destroyed. A new field is made when the shop changes or
    // when another body has been shown in between, since that clears m_recherche.
    if (!m_recherche || m_boutiqueListe != boutique) {
        auto* recherche = new ListSearchField(QStringLiteral("Rechercher un collaborateur..."), this);
        recherche->setObjectName(QStringLiteral("rechercheEmployes"));
        remplacerCorps(recherche);
        // Set after remplacerCorps, which clears m_recherche for a widget it does not yet know;
        // assigning it earlier would leave the outgoing field's pointer lost before the swap.
        m_recherche = recherche;
        m_boutiqueListe = boutique;
    }
    m_recherche->definirElements<AppEmploye>(
        lignes,
        [](const AppEmploye& e) -> QString {
            // The spaces keep the three values apart: a name "Awa" followed by an e-mail starting
            // with "bo" does not contain "Awabo".
            return e.nom + QLatin1Char(' ') + e.email + QLatin1Char(' ') + e.telephone;
        },
        [this, gestion](const QList<AppEmploye>& retenus) -> QWidget* {
            // This builder receives the retained rows and makes a fresh model and view for them.
            // It holds the access right by value; when the right changes, construire runs again
            // and supplies a new builder.
            auto* modele =
                new ModeleListe<AppEmploye>([](const AppEmploye& e) { return e.id; },
                                            [](const AppEmploye& e, int role) {
                                                return role == Qt::DisplayRole ? QVariant(e.nom) : QVariant();
                                            });
            modele->remplacer(retenus);
            auto* liste = new VueListeCartes(
                nullptr, [this, modele, gestion](const QModelIndex& index, QWidget* parent) -> QWidget* {
                    const AppEmploye employe = modele->ligne(index.row());
                    BoutonCarte* carte = carteEmploye(employe, parent);
                    if (!gestion)
                        carte->setCursor(Qt::ArrowCursor);
                    // The click handler keeps its own copy of the record, not a row number, so the
                    // edit page gets the collaborator shown on this card whatever happens to the
                    // model. Without the right the card stays connected but the click does
                    // nothing, which the arrow cursor above signals.
                    connect(carte, &QPushButton::clicked, this, [this, gestion, employe] {
                        if (gestion)
                            this->conteneur()
                                .lire(appRouterProvider)
                                ->push(QStringLiteral("/employes/%1/edition").arg(employe.id), employe);
                    });
                    return carte;
                });
            liste->setObjectName(QStringLiteral("listeEmployes"));
            // A Qt view does not take ownership of its model. Making the view its parent frees
            // both together, and keeps the model alive for the card factory, which holds it as a
            // raw pointer.
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}

void EmployeesListScreen::remplacerCorps(QWidget* corps)
{
    // A QPointer empties only when its widget is destroyed. Clearing it as soon as another body
    // arrives makes construire build a new field instead of refilling one that is no longer shown.
    if (corps != m_recherche.data())
        m_recherche.clear();
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}
