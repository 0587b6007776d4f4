/*
 * Shows the user's cash session on a card and runs its opening and closing as detached coroutines.
 * construire() derives the card from the watched providers and binds the button to the current
 * shop and session. ouvrir() and cloturer() read the configuration afresh, ask the user through a
 * dialog, then write through the repository; the card's text comes from the watched session, so
 * they leave it alone. m_occupe swaps the button for a progress indicator during the write. After
 * each wait, the coroutines check that the widget still exists before touching it.
 */
#include "app/presentation/widgets/caisse/session_caisse_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/domain/finance/montant_caisse.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/caisse/dialogues_session_caisse.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"

namespace
{

const QString moduleCaisse = QStringLiteral("caisse");
const QString modeFond = QStringLiteral("session_fond");

std::optional<AppTypeCompte> typeCompte(const std::optional<AppUserProfile>& profil)
{
    return profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
}

} // namespace

SessionCaisseWidget::SessionCaisseWidget(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("sessionCaisseWidget"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    m_carte = new QWidget(this);
    m_carte->setObjectName(QStringLiteral("carteSessionCaisse"));
    m_carte->setAttribute(Qt::WA_StyledBackground);
    m_carte->setStyleSheet(
        QStringLiteral("QWidget#carteSessionCaisse { background: white; border-radius: 12px; }"));
    auto* ligne = new QHBoxLayout(m_carte);
    ligne->setContentsMargins(16, 12, 16, 12);
    ligne->setSpacing(12);
    m_icone = new QLabel(m_carte);
    m_icone->setObjectName(QStringLiteral("iconeSessionCaisse"));
    ligne->addWidget(m_icone);
    m_texte = new QLabel(m_carte);
    m_texte->setObjectName(QStringLiteral("texteSessionCaisse"));
    appliquerStyleTexte(m_texte, AppTextStyles::texteCourant());
    ligne->addWidget(m_texte, 1);
    m_bouton = new PrimaryButton(QString(), {}, m_carte);
    m_bouton->setObjectName(QStringLiteral("boutonSessionCaisse"));
    ligne->addWidget(m_bouton);
    m_indicateur = indicateurProgression(m_carte, QStringLiteral("sessionCaisseEnCours"), 80);
    ligne->addWidget(m_indicateur);
    racine->addWidget(m_carte);
    m_carte->hide();
    afficherBouton();
    // construire() uses the widgets created above without null checks, so it is registered once
    // they all exist.
    partie([this](Lecteur& l) { construire(l); });
}

// The card is hidden first, so each early return leaves it hidden. It shows again only with a
// shop, a signed-in user, the permission and a known mode other than "libre". The session is
// watched last, once these conditions hold.
void SessionCaisseWidget::construire(Lecteur& l)
{
    m_carte->hide();
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<std::optional<UtilisateurCloud>> auth = l.watch(authStateProvider);
    // An authentication state still loading or in error counts as no signed-in user.
    const std::optional<UtilisateurCloud> utilisateur = auth.aDonnee() ? *auth.valeur() : std::nullopt;
    if (!boutique || !utilisateur)
        return;
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    // Until the permissions have loaded, aLaPermission() receives an empty map along with the
    // account type.
    const Carte carte = permissions.aDonnee() ? *permissions.valeur() : Carte();
    if (!aLaPermission(QStringLiteral("ouvrir_cloturer_session"), moduleCaisse, carte, typeCompte(profil)))
        return;
    const EtatAsync<AppConfigCaisse> config = l.watch(configCaisseProvider(*boutique));
    if (!config.aDonnee() || config.valeur()->mode == QStringLiteral("libre"))
        return;
    const QString uid = utilisateur->uid;
    const EtatAsync<std::optional<AppSessionCaisse>> etat = l.watch(sessionOuverteProvider({*boutique, uid}));
    const std::optional<AppSessionCaisse> session = etat.aDonnee() ? *etat.valeur() : std::nullopt;

    m_carte->show();
    const QRgb couleur = session ? 0xFF16A34A : 0xFF374151;
    m_icone->setPixmap(iconeApp(QStringLiteral("caisse"), QColor(couleur)).pixmap(28, 28));
    // The button's action runs long after this build, so it captures copies of the identifiers,
    // session and amount rather than references to local state.
    const QString boutiqueId = *boutique;
    if (!session) {
        m_texte->setText(QStringLiteral("Aucune session ouverte"));
        m_bouton->setText(QStringLiteral("Ouvrir une session"));
        const std::optional<Nombre> fond = config.valeur()->fondDefautEnc;
        m_bouton->definirAction(
            [this, boutiqueId, uid, fond] { lancerDetache(ouvrir(boutiqueId, uid, fond), this); });
    } else {
        m_texte->setText(QStringLiteral("Session ouverte depuis ") +
                         (session->dateOuverture
                              ? session->dateOuverture->toLocalTime().toString(QStringLiteral("HH:mm"))
                              : QStringLiteral("—")));
        m_bouton->setText(QStringLiteral("Clôturer la session"));
        const AppSessionCaisse ouverte = *session;
        m_bouton->definirAction(
            [this, boutiqueId, ouverte, uid] { lancerDetache(cloturer(boutiqueId, ouverte, uid), this); });
    }
    m_bouton->updateGeometry();
    // A rebuild may happen during a write; going through m_occupe keeps the indicator on screen
    // instead of bringing the button back.
    afficherBouton();
}

// Exactly one of the two is shown, according to m_occupe. It must be called after each change of
// m_occupe, which does not refresh the display by itself.
void SessionCaisseWidget::afficherBouton()
{
    m_bouton->setVisible(!m_occupe);
    m_indicateur->setVisible(m_occupe);
}

// Uses lire() rather than watch(): the answer is needed once, when cloturer() prepares its dialog,
// and not to rebuild the card.
bool SessionCaisseWidget::peutVoirMontantAttendu() const
{
    const EtatAsync<Carte> permissions = conteneur().lire(currentPermissionsProvider);
    const std::optional<AppUserProfile> profil = profilCourant(conteneur().lire(currentUserProfileProvider));
    return aLaPermission(QStringLiteral("voir_montant_attendu_session"), moduleCaisse,
                         permissions.aDonnee() ? *permissions.valeur() : Carte(), typeCompte(profil));
}

// Rethrows the stored exception to sort it by type: a session already closed gets its own message,
// anything else the general one with its description.
void SessionCaisseWidget::signalerEchec(std::exception_ptr echec)
{
    try {
        std::rethrow_exception(echec);
    } catch (const SessionDejaClotureeException&) {
        afficherMessage(this, QStringLiteral("Cette session est déjà clôturée."),
                        BarreMessage::Genre::Erreur);
    } catch (...) {
        afficherMessage(this, QStringLiteral("Erreur : ") + descriptionEchec(echec),
                        BarreMessage::Genre::Erreur);
    }
}

// The parameters are taken by value because the coroutine outlives the click that started it. The
// mode is read again at that moment, while fondDefaut dates from the last build of the card.
QCoro::Task<> SessionCaisseWidget::ouvrir(QString boutiqueId, QString uid, std::optional<Nombre> fondDefaut)
{
    // The widget may be destroyed during any wait below; this pointer then turns null and the
    // coroutine leaves without touching a member.
    QPointer<SessionCaisseWidget> moi(this);
    const std::shared_ptr<SessionCaisseRepository> repo = conteneur().lire(sessionCaisseRepositoryProvider);
    const QString fondInitial = fondDefaut ? texteMontantSimple(*fondDefaut) : QString();
    std::exception_ptr echec;
    try {
        const Flux<AppConfigCaisse> flux = repo->ecouterConfigCaisse(boutiqueId);
        const AppConfigCaisse config = co_await flux.premier();
        if (!moi)
            co_return;
        const bool enModeFond = config.mode == modeFond;
        const std::optional<ReponseOuverture> reponse =
            co_await demanderOuvertureSession(this, enModeFond, fondInitial);
        // On a cancel m_occupe has not been set yet, so there is nothing to restore.
        if (!moi || !reponse)
            co_return;
        m_occupe = true;
        afficherBouton();
        // Outside the "session_fond" mode no amount is passed on, whatever the answer holds.
        const std::optional<Nombre> fond = enModeFond ? reponse->fond : std::nullopt;
        co_await repo->ouvrirSession(uid, boutiqueId, uid, fond);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        afficherMessage(this, QStringLiteral("Erreur : ") + descriptionEchec(echec),
                        BarreMessage::Genre::Erreur);
    m_occupe = false;
    afficherBouton();
}

// Reads the configuration, computes the expected amount if the user may see it, asks for the
// count, then closes the session, repeating that last step when a comment is demanded. In
// "session_fond" mode with a counted amount, it ends by showing the stored result.
QCoro::Task<> SessionCaisseWidget::cloturer(QString boutiqueId, AppSessionCaisse session, QString uid)
{
    QPointer<SessionCaisseWidget> moi(this);
    const std::shared_ptr<SessionCaisseRepository> repo = conteneur().lire(sessionCaisseRepositoryProvider);
    std::exception_ptr echec;
    try {
        const Flux<AppConfigCaisse> flux = repo->ecouterConfigCaisse(boutiqueId);
        const AppConfigCaisse config = co_await flux.premier();
        if (!moi)
            co_return;
        const bool enModeFond = config.mode == modeFond;
        // Stays empty in the other modes or without the voir_montant_attendu_session permission.
        // The dialog then shows no discrepancy, so the need for a comment can come only from the
        // repository's refusal.
        std::optional<Nombre> attendu;
        if (enModeFond && peutVoirMontantAttendu())
            attendu = co_await repo->calculerMontantAttendu(boutiqueId, session);
        if (!moi)
            co_return;
        const std::optional<ReponseCloture> reponse =
            co_await demanderClotureSession(this, enModeFond, attendu, config.seuilEcartCommentaire);
        if (!moi || !reponse)
            co_return;
        m_occupe = true;
        afficherBouton();
        const std::optional<Nombre> compte = enModeFond ? reponse->montantCompte : std::nullopt;
        QString commentaire = reponse->commentaire;
        // Retries until the repository stops asking for a comment. For instance, a first call with
        // an empty comment throws CommentaireEcartRequisException, the user types one, and the
        // second call goes through. Other exceptions leave the loop for the outer catch.
        for (;;) {
            // Carries the refusal out of the handler, because co_await is not allowed inside a
            // catch block.
            bool commentaireRequis = false;
            try {
                co_await repo->cloturerSession(uid, boutiqueId, commentaire, compte, session);
            } catch (const CommentaireEcartRequisException&) {
                commentaireRequis = true;
            }
            if (!moi)
                co_return;
            if (!commentaireRequis)
                break;
            const std::optional<QString> saisi = co_await demanderCommentaireEcart(this);
            if (!moi)
                co_return;
            // Giving up the comment abandons the close. This return skips the common ending, so
            // the busy state is cleared here.
            if (!saisi) {
                m_occupe = false;
                afficherBouton();
                co_return;
            }
            commentaire = *saisi;
        }
        if (enModeFond && compte) {
            // session was copied before the close, so the session is read again by its identifier
            // to show the values stored with it.
            const Flux<std::optional<AppSessionCaisse>> relue =
                repo->ecouterSessionParId(boutiqueId, session.id);
            const std::optional<AppSessionCaisse> cloturee = co_await relue.premier();
            if (moi && cloturee)
                co_await afficherSessionCloturee(this, *cloturee, *compte);
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        signalerEchec(echec);
    m_occupe = false;
    afficherBouton();
}
