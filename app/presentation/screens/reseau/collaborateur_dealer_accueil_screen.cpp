/*
 * Builds the home page of the signed-in dealer collaborator and builds it again each time the
 * watched profile changes. The constructor registers a single part, construire, which reads the
 * profile and picks one of three bodies: loading, active or suspended. The chosen body takes the
 * place of the previous one in m_zoneCorps, so figures are never updated in place. Both the active
 * and the suspended page offer sign-out, which waits for the session to close before it goes to
 * the login route.
 */
#include "app/presentation/screens/reseau/collaborateur_dealer_accueil_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/session/deconnexion.h"
#include "app/core/utils/forfaits/formats_credit.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "app/presentation/widgets/forfaits/elements_dette_credit.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"

namespace
{

// A column centred on the screen, at most 560 wide.
QVBoxLayout* colonneCentree(QWidget* page, QVBoxLayout* disposition)
{
    // The side stretches weigh 1 each against 100 for the content, so a narrow page gives the
    // content nearly all its width. Once the content reaches 560 the stretches share the rest
    // equally: on a page 1000 wide, about 220 is left on each side.
    auto* centrage = new QHBoxLayout;
    auto* contenu = new QWidget(page);
    contenu->setMaximumWidth(560);
    centrage->addStretch(1);
    centrage->addWidget(contenu, 100);
    centrage->addStretch(1);
    disposition->addLayout(centrage);
    // The column is installed directly on the content widget, so callers get that widget back with
    // parentWidget() and use it as the parent of what they add.
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(16, 16, 16, 16);
    colonne->setSpacing(12);
    return colonne;
}

} // namespace

CollaborateurDealerAccueilScreen::CollaborateurDealerAccueilScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("collaborateurDealerAccueilScreen"));
    AppTheme::fondEcran(*this);
    // construire puts its page into this layout, so the layout has to exist before the part is
    // registered.
    m_zoneCorps = new QVBoxLayout(this);
    m_zoneCorps->setContentsMargins(0, 0, 0, 0);
    partie([this](Lecteur& l) { construire(l); });
}

void CollaborateurDealerAccueilScreen::construire(Lecteur& l)
{
    // A missing profile and a profile of another account type both give the loading page, so the
    // suspended message appears only for a profile known to be a dealer collaborator's.
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    if (!profil || profil->typeCompte != AppTypeCompte::collaborateurDealer)
        return remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
    // The record's presence is tested before it is read. The reference given to pageActive comes
    // from the local profil, so the page copies the values into its widgets and its button actions
    // capture only this.
    if (profil->collaborateurDealer && profil->collaborateurDealer->estActif())
        return remplacerCorpsEcran(m_corps, pageActive(*profil->collaborateurDealer), m_zoneCorps);
    remplacerCorpsEcran(m_corps, pageAccesSuspendu(), m_zoneCorps);
}

QWidget* CollaborateurDealerAccueilScreen::pageActive(const AppCollaborateurDealer& c)
{
    auto* page = new QWidget(this);
    auto* disposition = new QVBoxLayout(page);
    disposition->setContentsMargins(0, 0, 0, 0);
    // An empty name would leave the bar without a title, hence the fallback text.
    disposition->addWidget(
        new BarreApplication(c.nom.isEmpty() ? QStringLiteral("Mon espace") : c.nom, page));
    QVBoxLayout* colonne = colonneCentree(page, disposition);
    QWidget* contenu = colonne->parentWidget();

    QFrame* carte = carteDette(QStringLiteral("carteEnveloppe"), contenu);
    // The cast relies on carteDette giving its frame a vertical box layout; qobject_cast returns
    // null for any other kind.
    auto* colonneCarte = qobject_cast<QVBoxLayout*>(carte->layout());
    colonneCarte->addWidget(texteEcran(QStringLiteral("Enveloppe restante"),
                                       QStringLiteral("libelleEnveloppe"), AppTextStyles::texteCourant(),
                                       carte));
    // The formatter takes a double, which holds whole numbers exactly up to 2^53.
    colonneCarte->addWidget(texteEcran(formaterMontantEntier(double(c.enveloppeRestante)),
                                       QStringLiteral("enveloppeRestante"),
                                       AppTextStyles::titreGrand().avecGraisse(QFont::Bold), carte));
    colonne->addWidget(carte);

    QFrame* lignes = carteDette(QStringLiteral("resumeDistributions"), contenu);
    auto* colonneLignes = qobject_cast<QVBoxLayout*>(lignes->layout());
    ajouterLigneDetail(colonneLignes, QStringLiteral("Total distribué"),
                       formaterMontantEntier(double(c.totalDistribue)), QStringLiteral("totalDistribue"));
    ajouterLigneDetail(colonneLignes, QStringLiteral("Opérations"),
                       formaterMontantEntier(double(c.nbOperations)), QStringLiteral("nbOperations"));
    ajouterLigneDetail(colonneLignes, QStringLiteral("Dernière distribution"),
                       formaterDateHeure(c.derniereDistribution), QStringLiteral("derniereDistribution"));
    colonne->addWidget(lignes);

    // With 1 left the button still gets its action and no warning is added. With 0, or a negative
    // value, it keeps the empty action it was built with and the red line follows it.
    const bool plafondAtteint = c.enveloppeRestante < 1;
    auto* distribuer = new PrimaryButton(QStringLiteral("Distribuer du Crédit Talvo"), {}, contenu);
    distribuer->setObjectName(QStringLiteral("distribuer"));
    if (!plafondAtteint)
        distribuer->definirAction([this] {
            conteneur().lire(appRouterProvider)->push(QStringLiteral("/collaborateur-dealer/distribuer"));
        });
    colonne->addWidget(distribuer);
    if (plafondAtteint)
        colonne->addWidget(texteEcran(
            QStringLiteral("Plafond atteint : demandez au dealer."), QStringLiteral("plafondAtteint"),
            AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::erreur)), contenu));

    auto* mentions = new QPushButton(QStringLiteral("Mentions légales"), contenu);
    mentions->setObjectName(QStringLiteral("mentionsLegales"));
    mentions->setFlat(true);
    mentions->setCursor(Qt::PointingHandCursor);
    // The selector uses the object name set above, so renaming the button means changing both, or
    // the link style is lost.
    mentions->setStyleSheet(QStringLiteral("QPushButton#mentionsLegales { color: #1E3A8A; border: none; "
                                           "text-decoration: underline; }"));
    connect(mentions, &QPushButton::clicked, this,
            [this] { conteneur().lire(appRouterProvider)->push(QStringLiteral("/mentions-legales")); });
    colonne->addWidget(mentions, 0, Qt::AlignHCenter);
    colonne->addWidget(boutonDeconnexion(false, contenu));
    colonne->addStretch(1);
    disposition->addStretch(1);
    return page;
}

// The stretches before and after the column centre it vertically. Sign-out is the only action on
// this page, so it is drawn as the primary button.
QWidget* CollaborateurDealerAccueilScreen::pageAccesSuspendu()
{
    auto* page = new QWidget(this);
    auto* disposition = new QVBoxLayout(page);
    disposition->addStretch(1);
    QVBoxLayout* colonne = colonneCentree(page, disposition);
    QWidget* contenu = colonne->parentWidget();
    auto* icone = new QLabel(contenu);
    icone->setObjectName(QStringLiteral("iconeAccesSuspendu"));
    icone->setPixmap(
        iconeApp(QStringLiteral("cercle_croix"), QColor::fromRgb(CouleursApp::erreur)).pixmap(64, 64));
    icone->setAlignment(Qt::AlignCenter);
    colonne->addWidget(icone);
    colonne->addWidget(texteCentreEcran(QStringLiteral("Accès suspendu : contactez votre dealer."),
                                        QStringLiteral("accesSuspendu"), contenu));
    colonne->addWidget(boutonDeconnexion(true, contenu));
    disposition->addStretch(1);
    return page;
}

QWidget* CollaborateurDealerAccueilScreen::boutonDeconnexion(bool principal, QWidget* parent)
{
    const QString libelle = QStringLiteral("Se déconnecter");
    // A click handler cannot wait for a coroutine, so the sign-out is started as a detached task
    // tied to this screen.
    auto action = [this] { lancerDetache(seDeconnecter(), this); };
    // The conditional operator needs one type for both branches, which the casts to the common
    // base provide.
    BoutonApp* bouton = principal ? static_cast<BoutonApp*>(new PrimaryButton(libelle, action, parent))
                                  : static_cast<BoutonApp*>(new SecondaryButton(libelle, action, parent));
    bouton->setObjectName(QStringLiteral("seDeconnecter"));
    return bouton;
}

QCoro::Task<> CollaborateurDealerAccueilScreen::seDeconnecter()
{
    // The screen may be destroyed while the sign-out is awaited. The guarded pointer turns null in
    // that case, and the container is taken beforehand so that no member is called before the
    // check.
    QPointer<CollaborateurDealerAccueilScreen> moi(this);
    Conteneur& c = conteneur();
    QCoro::Task<> deconnexion = deconnecterProprement(c);
    co_await std::move(deconnexion);
    // A screen that is gone or hidden by now leaves the route alone, so it does not override a
    // navigation that has already taken place.
    if (moi && moi->isVisible())
        c.lire(appRouterProvider)->go(QStringLiteral("/login"));
}
