/*
 * Shows one invitation and lets the user accept it, refuse it or go back when it can no longer be
 * answered. The constructor draws a loading page and starts charger(); from then on a change of
 * state is written to the members and followed by afficher(), which builds a new body from them.
 * accepter() and refuser() both enter through commencerReponse(), so one answer runs at a time.
 * The coroutines keep a QPointer to the screen and test it after a wait before they touch a
 * member, because the screen may be destroyed meanwhile.
 */
#include "app/presentation/screens/boutique/invitation_collaborateur_screen.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/boutiques_accessibles_providers.h"
#include "app/core/repositories/boutique/invitation_collaborateur_repository.h"
#include "app/presentation/providers/boutique/invitation_collaborateur_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutique/dialogue_avis.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"

namespace
{
// Serves both load errors and answer errors; the object name passed in tells the two apart.
QLabel* ligneErreur(const QString& texte, const QString& nom, QWidget* parent)
{
    return texteEcran(texte, nom, AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)),
                      parent);
}

QWidget* carteGroupe(const AppGroupePermissionsInvitation& groupe, QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("groupePermissions"));
    // The object name in the selector keeps the white rounded background on the card itself.
    // QLabel derives from QFrame, so a bare QFrame rule would also style the labels inside. Change
    // the name here and in setObjectName together.
    carte->setStyleSheet(
        QStringLiteral("QFrame#groupePermissions { background: white; border-radius: 12px; }"));
    auto* colonne = new QVBoxLayout(carte);
    colonne->addWidget(texteEcran(groupe.libelle, QStringLiteral("libelleGroupe"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte));
    for (const QString& action : groupe.actions)
        colonne->addWidget(texteEcran(QStringLiteral("• ") + action, QStringLiteral("actionProposee"),
                                      AppTextStyles::texteCourant(), carte));
    return carte;
}
} // namespace

// m_colonne has to be set before afficher(), which reads its parent widget. The load starts last,
// once there is a body for its result to replace.
InvitationCollaborateurScreen::InvitationCollaborateurScreen(Conteneur& conteneur,
                                                             QString invitationId,
                                                             QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_invitationId(std::move(invitationId))
{
    setObjectName(QStringLiteral("invitationCollaborateurScreen"));
    AppTheme::fondEcran(*this);
    m_colonne = ecranAvecBarre(this, QStringLiteral("Invitation")).colonne;
    afficher();
    lancerDetache(charger(), this);
}

InvitationCollaborateurScreen::~InvitationCollaborateurScreen() = default;

// Anything without a sentence of its own gets the general one at the end, so a status this screen
// does not know still shows readable text. "en_attente" would land there too, but afficher() does
// not ask for it.
QString InvitationCollaborateurScreen::messageStatut(const QString& statut)
{
    if (statut == QLatin1String("expiree"))
        return QStringLiteral("Cette invitation a expiré.");
    if (statut == QLatin1String("acceptee"))
        return QStringLiteral("Cette invitation a déjà été acceptée.");
    if (statut == QLatin1String("refusee"))
        return QStringLiteral("Cette invitation a été refusée.");
    if (statut == QLatin1String("annulee"))
        return QStringLiteral("Cette invitation a été annulée.");
    return QStringLiteral("Cette invitation n'est plus en attente.");
}

// The order of the tests matters: loading comes first, then a load error or a status other than
// "en_attente", and only then the invitation with its buttons. The last branch gives an empty
// widget, so corps is not null when there is neither detail nor error.
void InvitationCollaborateurScreen::afficher()
{
    QWidget* parent = m_colonne->parentWidget();
    QWidget* corps = nullptr;
    if (m_chargement) {
        corps = pageChargement(parent);
    } else if (m_erreurChargement || (m_detail && m_detail->statut != QLatin1String("en_attente"))) {
        corps = new QWidget(parent);
        auto* colonne = new QVBoxLayout(corps);
        // After a failed load m_detail is empty, so the error has to be tested first; m_detail is
        // dereferenced only in the other arm.
        colonne->addWidget(m_erreurChargement
                               ? ligneErreur(*m_erreurChargement, QStringLiteral("erreurChargement"), corps)
                               : texteEcran(messageStatut(m_detail->statut), QStringLiteral("messageStatut"),
                                            AppTextStyles::texteCourant(), corps));
        // this-> is needed because the local button variable has the same name as the method and
        // hides it inside the lambda. The same holds for the accept and refuse buttons below.
        auto* retour = new SecondaryButton(
            QStringLiteral("Retour"), [this] { this->retour(); }, corps);
        retour->setObjectName(QStringLiteral("boutonRetourInvitation"));
        colonne->addWidget(retour, 0, Qt::AlignLeft);
        colonne->addStretch(1);
    } else if (m_detail) {
        corps = construireInvitation(*m_detail);
    } else {
        corps = new QWidget(parent);
    }
    remplacerCorpsEcran(m_corps, corps, m_colonne);
}

// Builds the page of a pending invitation from top to bottom. Missing texts get a substitute
// instead of a blank line: an empty shop name gives "Boutique", an empty inviter gives "Invité par
// le propriétaire".
QWidget* InvitationCollaborateurScreen::construireInvitation(const AppInvitationDetail& d)
{
    auto* corps = new QWidget(m_colonne->parentWidget());
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(10);
    colonne->addWidget(texteEcran(d.boutiqueNom.isEmpty() ? QStringLiteral("Boutique") : d.boutiqueNom,
                                  QStringLiteral("titreBoutique"), AppTextStyles::sousTitre(), corps));
    colonne->addWidget(texteEcran(d.invitePar.isEmpty() ? QStringLiteral("Invité par le propriétaire")
                                                        : QStringLiteral("Invité par ") + d.invitePar,
                                  QStringLiteral("invitePar"), AppTextStyles::texteCourant(), corps));
    // An absent label and an empty one are folded into the same case, and both show "Rôle :
    // Personnalisé".
    const QString role = d.roleLabel.value_or(QString());
    colonne->addWidget(
        texteEcran(QStringLiteral("Rôle : ") + (role.isEmpty() ? QStringLiteral("Personnalisé") : role),
                   QStringLiteral("roleInvitation"), AppTextStyles::texteCourant(), corps));
    // Without an expiry date the line is left out. The quotes in the format make the à literal
    // text, and the doubled letters pad with zeros, so 9:07 shows as 09:07.
    if (d.expireLe)
        colonne->addWidget(texteEcran(QStringLiteral("Expire le ") +
                                          d.expireLe->toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm")),
                                      QStringLiteral("expiration"), AppTextStyles::texteCourant(), corps));
    colonne->addWidget(texteEcran(QStringLiteral("Permissions proposées"),
                                  QStringLiteral("sousTitrePermissions"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Bold), corps));
    if (d.permissions.isEmpty())
        colonne->addWidget(texteEcran(QStringLiteral("Aucune permission particulière."),
                                      QStringLiteral("aucunePermission"), AppTextStyles::texteCourant(),
                                      corps));
    for (const AppGroupePermissionsInvitation& groupe : d.permissions)
        colonne->addWidget(carteGroupe(groupe, corps));
    // Set by a failed answer and cleared by commencerReponse(), so it stays visible until the next
    // attempt.
    if (m_erreurAction)
        colonne->addWidget(ligneErreur(*m_erreurAction, QStringLiteral("erreurAction"), corps));
    // While an answer runs the progress indicator takes the place of both buttons, so there is
    // nothing left to click until m_occupe is cleared and afficher() runs again.
    if (m_occupe) {
        colonne->addWidget(indicateurProgression(corps, QStringLiteral("indicateurOccupe")), 0,
                           Qt::AlignCenter);
    } else {
        auto* accepter = new PrimaryButton(
            QStringLiteral("Accepter"), [this] { lancerDetache(this->accepter(), this); }, corps);
        accepter->setObjectName(QStringLiteral("boutonAccepter"));
        colonne->addWidget(accepter);
        auto* refuser = new SecondaryButton(
            QStringLiteral("Refuser"), [this] { lancerDetache(this->refuser(), this); }, corps);
        refuser->setObjectName(QStringLiteral("boutonRefuser"));
        colonne->addWidget(refuser);
    }
    colonne->addStretch(1);
    return corps;
}

// Without a page to go back to, for instance when this screen is the first one opened, pop() has
// no target, so the dashboard is opened instead.
void InvitationCollaborateurScreen::retour()
{
    const std::shared_ptr<Routeur> routeur = conteneur().lire(appRouterProvider);
    if (routeur->peutRevenir())
        routeur->pop();
    else
        routeur->go(QStringLiteral("/dashboard"));
}

// Runs once, from the constructor, so a load error stays until the screen is opened again. The
// exception is stored rather than handled in the catch block, which lets success and failure share
// the same test that the screen still exists.
QCoro::Task<> InvitationCollaborateurScreen::charger()
{
    QPointer<InvitationCollaborateurScreen> moi(this);
    std::optional<AppInvitationDetail> detail;
    std::exception_ptr echec;
    try {
        const std::shared_ptr<InvitationCollaborateurRepository> depot =
            conteneur().lire(invitationCollaborateurRepositoryProvider);
        QCoro::Task<AppInvitationDetail> lecture = depot->lire(m_invitationId);
        detail = co_await std::move(lecture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    m_chargement = false;
    // On failure detail is still empty, so m_detail stays empty and commencerReponse() refuses any
    // answer.
    m_detail = std::move(detail);
    if (echec)
        m_erreurChargement = InvitationException::messageDe(echec);
    afficher();
}

// On true, m_occupe is set, the old error is gone and the page shows progress; the caller must
// then clear m_occupe on each path where the screen survives. On false nothing has changed.
// Nothing here suspends, so a second click cannot slip in between the test and the assignment.
bool InvitationCollaborateurScreen::commencerReponse()
{
    if (m_occupe || !m_detail)
        return false;
    m_occupe = true;
    m_erreurAction.reset();
    afficher();
    return true;
}

// Accepts the invitation, then asks whether to open the shop just joined. There are two waits, the
// repository call and the dialogue, and the screen is tested again after each.
QCoro::Task<> InvitationCollaborateurScreen::accepter()
{
    if (!commencerReponse())
        co_return;
    QPointer<InvitationCollaborateurScreen> moi(this);
    Conteneur& c = conteneur();
    std::optional<QString> boutiqueId;
    std::exception_ptr echec;
    try {
        const std::shared_ptr<InvitationCollaborateurRepository> depot =
            c.lire(invitationCollaborateurRepositoryProvider);
        QCoro::Task<QString> appel = depot->accepter(m_invitationId);
        boutiqueId = co_await std::move(appel);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    // Clearing m_occupe before the redraw brings the buttons back beside the error, so the user
    // can try again.
    if (echec) {
        m_occupe = false;
        m_erreurAction = InvitationException::messageDe(echec);
        afficher();
        co_return;
    }
    // Accepting changes which shops the user can reach. The list is invalidated before the
    // dialogue, so this happens whichever button is chosen.
    c.invalider(accessibleBoutiquesDetailProvider);
    // An empty shop name selects the wording without guillemets, which would otherwise enclose
    // nothing.
    const QString nom = m_detail->boutiqueNom;
    OptionsAvis avis{
        .nom = QStringLiteral("dialogueInvitationAcceptee"),
        .titre = QStringLiteral("Invitation acceptée"),
        .texte = nom.isEmpty()
                     ? QStringLiteral("Vous avez rejoint la boutique. Voulez-vous l'ouvrir maintenant ?")
                     : QStringLiteral("Vous avez rejoint « ") + nom +
                           QStringLiteral(" ». Voulez-vous l'ouvrir maintenant ?"),
        .boutons = {{QStringLiteral("boutonPlusTard"), QStringLiteral("Plus tard")},
                    {QStringLiteral("boutonOuvrirBoutique"), QStringLiteral("Ouvrir la boutique")}}};
    // m_occupe is still true here, so the page behind the dialogue shows progress and not the
    // answer buttons.
    QCoro::Task<QString> dialogue = afficherAvis(this, std::move(avis));
    const QString choix = co_await std::move(dialogue);
    if (!moi)
        co_return;
    m_occupe = false;
    afficher();
    // choix is compared with the button name given in the options above; any other result leads
    // back. boutiqueId has a value here because the failure path has already returned, but the id
    // may be empty, and then there is no shop to open.
    if (choix == QLatin1String("boutonOuvrirBoutique") && !boutiqueId->isEmpty()) {
        // The active shop is written before the navigation, so the dashboard opens with the new
        // shop already selected.
        c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(*boutiqueId));
        c.lire(appRouterProvider)->go(QStringLiteral("/dashboard"));
    } else {
        retour();
    }
}

// Same course as accepter() without the dialogue: a failure brings the buttons back with the
// error, a success leaves the screen.
QCoro::Task<> InvitationCollaborateurScreen::refuser()
{
    if (!commencerReponse())
        co_return;
    QPointer<InvitationCollaborateurScreen> moi(this);
    std::exception_ptr echec;
    try {
        const std::shared_ptr<InvitationCollaborateurRepository> depot =
            conteneur().lire(invitationCollaborateurRepositoryProvider);
        QCoro::Task<> appel = depot->refuser(m_invitationId);
        co_await std::move(appel);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    m_occupe = false;
    if (echec) {
        m_erreurAction = InvitationException::messageDe(echec);
        afficher();
        co_return;
    }
    // The message is attached to the top-level window because retour() leaves this screen right
    // after.
    afficherMessage(window(), QStringLiteral("Invitation refusée."), BarreMessage::Genre::Succes);
    afficher();
    retour();
}
