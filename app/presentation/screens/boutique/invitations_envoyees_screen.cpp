/*
 * Lists the invitations sent by the active shop and lets the user cancel the pending ones. The
 * watching part set up in the constructor switches between the page and the restricted notice and
 * schedules charger() when another shop becomes active; the refresh button and a successful
 * annuler() also lead to charger(). The results go into m_liste or m_erreur, and afficher()
 * rebuilds the body from them. m_compteur numbers the loads so that a late answer from an older
 * one is dropped, and m_occupe covers a cancellation in progress.
 */
#include "app/presentation/screens/boutique/invitations_envoyees_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/boutique/invitation_collaborateur_repository.h"
#include "app/presentation/providers/boutique/acces_gestion_employes.h"
#include "app/presentation/providers/boutique/invitation_collaborateur_repository_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"

namespace
{
// Decides both the expiry line and the cancel button of a card, so the two appear for the same
// status.
bool enAttente(const AppInvitationEnvoyee& i)
{
    return i.statut == QLatin1String("en_attente");
}

// Used for the card title and in the confirmation question, so the user sees the same wording in
// both: the proposed name, or the e-mail address when that is empty.
QString titreDe(const AppInvitationEnvoyee& i)
{
    return i.nomPropose.isEmpty() ? i.emailInvite : i.nomPropose;
}

// Gives the label and colour of the status chip. A status not listed is shown as received, in
// grey, rather than hidden. A QRgb is alpha, red, green, blue: 0xFF2563EB is opaque with red 37,
// green 99 and blue 235.
std::pair<QString, QRgb> puceStatut(const QString& statut)
{
    constexpr QRgb gris = 0xFF6B7280;
    if (statut == QLatin1String("en_attente"))
        return {QStringLiteral("En attente"), 0xFF2563EB};
    if (statut == QLatin1String("expiree"))
        return {QStringLiteral("Expirée"), 0xFFCA8A04};
    if (statut == QLatin1String("acceptee"))
        return {QStringLiteral("Acceptée"), gris};
    if (statut == QLatin1String("refusee"))
        return {QStringLiteral("Refusée"), gris};
    if (statut == QLatin1String("annulee"))
        return {QStringLiteral("Annulée"), gris};
    return {statut, gris};
}

QLabel* ligne(const QString& texte, const QString& nom, QWidget* parent)
{
    return texteEcran(texte, nom, AppTextStyles::texteCourant(), parent);
}
} // namespace

InvitationsEnvoyeesScreen::InvitationsEnvoyeesScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("invitationsEnvoyeesScreen"));
    AppTheme::fondEcran(*this);
    const ColonneDefilante c = ecranAvecBarre(this, QStringLiteral("Invitations envoyées"));
    // The notice and m_page share the column, and the part below shows one and hides the other.
    // Both must exist before that part is set up, since it uses them.
    m_accesRestreint =
        texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), c.contenu);
    m_accesRestreint->hide();
    c.colonne->addWidget(m_accesRestreint, 1);
    m_page = new QWidget(c.contenu);
    m_colonne = new QVBoxLayout(m_page);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    m_colonne->setSpacing(12);
    // Created without an action, which afficher() supplies or removes. The button sits in m_page
    // outside m_corps, so it survives each rebuild of the body.
    m_actualiser = new SecondaryButton(QStringLiteral("Actualiser"), {}, m_page);
    m_actualiser->setObjectName(QStringLiteral("boutonActualiser"));
    m_colonne->addWidget(m_actualiser, 0, Qt::AlignLeft);
    c.colonne->addWidget(m_page, 1);

    partie([this](Lecteur& l) {
        m_restreint = accesGestionEmployes(l).restreint;
        m_accesRestreint->setVisible(m_restreint);
        m_page->setVisible(!m_restreint);
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        // A rerun caused only by the access rights, with the same shop still active, stops here
        // and does not load again; going from shop A to shop B passes.
        if (m_boutiqueSuivie == boutique)
            return;
        // Stored before the timer is set, so a rerun for the same shop before the timer fires does
        // not queue a second load. The screen is the timer's context object, so the call is
        // dropped if the screen is destroyed first.
        m_boutiqueSuivie = boutique;
        // After this build: the load reads the active shop itself.
        QTimer::singleShot(0, this, [this] { lancerDetache(charger(), this); });
    });
    afficher();
}

InvitationsEnvoyeesScreen::~InvitationsEnvoyeesScreen() = default;

// Expects the members to be consistent already and only draws them. Passing an empty action leaves
// the refresh button in view but with nothing to run during a load or a cancellation.
void InvitationsEnvoyeesScreen::afficher()
{
    if (m_chargement || m_occupe)
        m_actualiser->definirAction({});
    else
        m_actualiser->definirAction([this] { lancerDetache(charger(), this); });

    auto* corps = new QWidget(m_page);
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    // The indicator appears only when there is nothing to show yet. Reloading the same shop keeps
    // the old cards on screen until the answer arrives.
    if (m_chargement && !m_liste)
        colonne->addWidget(indicateurProgression(corps, QStringLiteral("indicateurChargement")), 0,
                           Qt::AlignCenter);
    if (m_erreur)
        colonne->addWidget(texteEcran(*m_erreur, QStringLiteral("erreur"),
                                      AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)),
                                      corps));
    if (m_liste) {
        // The empty-list sentence is held back while an error is shown, so the page does not say
        // both at once.
        if (m_liste->invitations.isEmpty() && !m_erreur)
            colonne->addWidget(ligne(QStringLiteral("Aucune invitation envoyée pour cette boutique."),
                                     QStringLiteral("aucuneInvitation"), corps));
        // std::as_const keeps the loop from calling the non-const begin(), which could detach a
        // shared Qt container and copy it.
        for (const AppInvitationEnvoyee& i : std::as_const(m_liste->invitations))
            colonne->addWidget(carte(i, corps));
        // The 50 is plain text, not computed from the list; tronque only decides whether the
        // sentence appears. A change to the limit must be made here as well.
        if (m_liste->tronque)
            colonne->addWidget(
                ligne(QStringLiteral("Seules les 50 invitations les plus récentes sont affichées."),
                      QStringLiteral("noteTronque"), corps));
    }
    colonne->addStretch(1);
    remplacerCorpsEcran(m_corps, corps, m_colonne);
}

// Optional lines are skipped when their value is missing, so cards differ in height. An absent
// role and an empty one are treated alike.
QWidget* InvitationsEnvoyeesScreen::carte(const AppInvitationEnvoyee& i, QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("carteInvitation"));
    // The id is not displayed; as accessible name it tells apart cards that all have the same
    // object name.
    carte->setAccessibleName(i.invitationId);
    carte->setStyleSheet(
        QStringLiteral("QFrame#carteInvitation { background: white; border-radius: 12px; }"));
    auto* colonne = new QVBoxLayout(carte);
    auto* entete = new QHBoxLayout;
    entete->addWidget(texteEcran(titreDe(i), QStringLiteral("titreInvitation"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte),
                      1);
    const auto [statut, couleur] = puceStatut(i.statut);
    entete->addWidget(pastilleCarte(statut, QStringLiteral("puceStatut"), couleur, carte));
    colonne->addLayout(entete);
    colonne->addWidget(ligne(i.emailInvite, QStringLiteral("emailInvite"), carte));
    const QString date = QStringLiteral("dd/MM/yyyy");
    if (i.roleLabel && !i.roleLabel->isEmpty())
        colonne->addWidget(
            ligne(QStringLiteral("Rôle : ") + *i.roleLabel, QStringLiteral("roleInvitation"), carte));
    if (i.dateCreation)
        colonne->addWidget(ligne(QStringLiteral("Envoyée le ") + i.dateCreation->toString(date),
                                 QStringLiteral("dateEnvoi"), carte));
    // The expiry date is shown only while the invitation can still expire; once answered, the
    // reply date below is the one of interest.
    if (enAttente(i) && i.expireLe)
        colonne->addWidget(ligne(QStringLiteral("Expire le ") + i.expireLe->toString(date),
                                 QStringLiteral("dateExpiration"), carte));
    if (i.reponduLe)
        colonne->addWidget(ligne(QStringLiteral("Réponse reçue le ") + i.reponduLe->toString(date),
                                 QStringLiteral("dateReponse"), carte));
    if (enAttente(i)) {
        std::function<void()> action;
        // While a cancellation runs the button stays but its action is empty. The lambda holds its
        // own copy of the invitation, because m_liste can be replaced by a load while the card's
        // action is still in use.
        if (!m_occupe)
            action = [this, i] { lancerDetache(annuler(i), this); };
        auto* bouton = new SecondaryButton(QStringLiteral("Annuler l'invitation"), action, carte);
        bouton->setObjectName(QStringLiteral("boutonAnnulerInvitation"));
        colonne->addWidget(bouton, 0, Qt::AlignLeft);
    }
    return carte;
}

// Loads the invitations of the shop active at the time of the call. Several loads may overlap, and
// the latest one wins.
QCoro::Task<> InvitationsEnvoyeesScreen::charger()
{
    QPointer<InvitationsEnvoyeesScreen> moi(this);
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    // Taken before the test for a missing shop, so that losing the shop also outdates a load under
    // way. Example: load 1 waits for shop A, load 2 starts for shop B and m_compteur is 2; when
    // load 1 resumes, 1 differs from 2 and its result is dropped.
    const int numero = ++m_compteur;
    if (!boutique) {
        m_chargement = false;
        m_liste.reset();
        m_erreur.reset();
        afficher();
        co_return;
    }
    m_chargement = true;
    m_erreur.reset();
    // Cards of another shop must not stay visible under the new one, so they go before the wait.
    // For the same shop they are kept.
    if (m_boutiqueListe != boutique)
        m_liste.reset();
    afficher();
    std::optional<Carte> resultat;
    std::exception_ptr echec;
    try {
        const std::shared_ptr<InvitationCollaborateurRepository> depot =
            c.lire(invitationCollaborateurRepositoryProvider);
        QCoro::Task<Carte> lecture = depot->listerPourBoutique(*boutique);
        resultat = co_await std::move(lecture);
    } catch (...) {
        echec = std::current_exception();
    }
    // An outdated load leaves without clearing m_chargement, which by now belongs to the newer
    // load.
    if (!moi || numero != m_compteur)
        co_return;
    m_chargement = false;
    if (resultat) {
        m_liste = ListeInvitationsEnvoyees::depuisMap(*resultat);
        // Remembers which shop the list came from; the next load compares against it to decide
        // whether the cards may stay.
        m_boutiqueListe = boutique;
    } else {
        // No result means the catch block ran, so echec is set. The old list goes too, and the
        // error stands alone.
        m_erreur = InvitationException::messageDe(echec);
        m_liste.reset();
    }
    afficher();
}

// The invitation is taken by value because it is read again after the waits, when the card and
// list it came from may be gone.
QCoro::Task<> InvitationsEnvoyeesScreen::annuler(AppInvitationEnvoyee invitation)
{
    if (m_occupe)
        co_return;
    QPointer<InvitationsEnvoyeesScreen> moi(this);
    OptionsConfirmation options{.titre = QStringLiteral("Annuler l'invitation"),
                                .message = QStringLiteral("Annuler l'invitation envoyée à ") +
                                           titreDe(invitation) +
                                           QStringLiteral(" ? Cette personne ne pourra plus l'accepter."),
                                .libelleConfirmer = QStringLiteral("Annuler l'invitation"),
                                .libelleAnnuler = QStringLiteral("Non"),
                                .destructif = true};
    QCoro::Task<bool> confirmation = demanderConfirmation(this, std::move(options));
    const bool confirme = co_await std::move(confirmation);
    // m_occupe is tested a second time because it is not set while the question is open, and
    // another cancellation may have started in the meantime. Declining leaves the state untouched.
    if (!moi || !confirme || m_occupe)
        co_return;
    m_occupe = true;
    m_erreur.reset();
    afficher();
    std::exception_ptr echec;
    try {
        const std::shared_ptr<InvitationCollaborateurRepository> depot =
            conteneur().lire(invitationCollaborateurRepositoryProvider);
        QCoro::Task<> appel = depot->annuler(invitation.invitationId);
        co_await std::move(appel);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    m_occupe = false;
    // The list is kept after a failed cancellation, so the error appears above the cards and their
    // buttons work again.
    if (echec) {
        m_erreur = InvitationException::messageDe(echec);
        afficher();
        co_return;
    }
    afficherMessage(window(), QStringLiteral("Invitation annulée."), BarreMessage::Genre::Succes);
    // No afficher() is needed before this: charger() redraws before its first wait. Nothing after
    // it touches the screen, so no further test of moi is required.
    co_await charger();
}
