/*
 * Signs an account in with e-mail and password, then opens the space that matches its type or
 * explains the refusal under the fields. seConnecter() works in stages: network check,
 * authentication, wait for the profile, checks by account type, sorting of failures, display. From
 * its first wait on, it keeps its results in locals and touches the widgets again only once a
 * QPointer shows that the screen still exists. The form is locked for the whole attempt. The
 * forgotten password has its own coroutine, which reports in the message bar and leaves the error
 * line alone.
 */
#include "app/presentation/screens/comptes/login_screen.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/auth_service_provider.h"
#include "app/core/services/auth_service.h"
#include "app/core/services/current_user_service.h"
#include "app/core/services/echec_reseau.h"
#include "app/core/session/attente_profil.h"
#include "app/core/session/deconnexion.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/session/user_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/comptes/dialogue_mot_de_passe_oublie.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

// Codes without a case of their own fall through to the service's message: "too-many-requests"
// gives "Erreur : " followed by that message, while "wrong-password" ignores it and gives a fixed
// French sentence.
QString messageErreurConnexion(const QString& code, const QString& message)
{
    if (code == QLatin1String("user-not-found"))
        return QStringLiteral("Aucun compte trouvé pour cet email.");
    if (code == QLatin1String("wrong-password"))
        return QStringLiteral("Mot de passe incorrect.");
    if (code == QLatin1String("invalid-email"))
        return QStringLiteral("Email invalide.");
    if (code == QLatin1String("invalid-credential"))
        return QStringLiteral("Email ou mot de passe incorrect.");
    return QStringLiteral("Erreur : ") + message;
}

// Builds the form in a frame centred by stretches on its four sides. The frame takes two of the
// four horizontal shares within 320 to 420 pixels: leaving margins aside, a width of 720 gives
// 360, a width of 1000 would give 500 but stops at 420, and a width of 600 would give 300 but is
// held at 320.
LoginScreen::LoginScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(conteneur)
{
    setObjectName(QStringLiteral("loginScreen"));
    auto* exterieur = new QVBoxLayout(this);
    exterieur->addStretch(1);
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(12);
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    auto* cadre = new QWidget(this);
    cadre->setMaximumWidth(420);
    cadre->setMinimumWidth(320);
    cadre->setLayout(colonne);
    centre->addWidget(cadre, 2);
    centre->addStretch(1);
    exterieur->addLayout(centre);
    exterieur->addStretch(1);

    auto* titre = new QLabel(QStringLiteral("Connexion"), cadre);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(titre, AppTextStyles::titreGrand());
    colonne->addWidget(titre);

    m_email = new AppTextField(QStringLiteral("Email"), cadre);
    m_email->setObjectName(QStringLiteral("champEmail"));
    m_email->definirIndication(QStringLiteral("exemple@email.com"));
    colonne->addWidget(m_email);
    m_motDePasse = new AppTextField(QStringLiteral("Mot de passe"), cadre);
    m_motDePasse->setObjectName(QStringLiteral("champMotDePasse"));
    m_motDePasse->definirIndication(QStringLiteral("Votre mot de passe"));
    m_motDePasse->definirSaisieMasquee(true);
    colonne->addWidget(m_motDePasse);

    m_lienOublie =
        lienTexte(QStringLiteral("lienMotDePasseOublie"), QStringLiteral("Mot de passe oublié ?"), cadre);
    // A click handler can't await, so the coroutine is handed to lancerDetache() with the screen
    // as its context.
    connect(m_lienOublie, &QPushButton::clicked, this, [this] { lancerDetache(motDePasseOublie(), this); });
    colonne->addWidget(m_lienOublie, 0, Qt::AlignRight);

    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, cadre);
    m_erreur->setAlignment(Qt::AlignCenter);
    colonne->addWidget(m_erreur);

    // The parent has to be the frame that holds the fields: the button listens for Enter in its
    // parent's inputs.
    m_action = new BoutonOuProgression(
        QStringLiteral("Se connecter"), [this] { lancerDetache(seConnecter(), this); }, cadre);
    colonne->addWidget(m_action);

    m_lienInscription = lienTexte(QStringLiteral("lienInscription"),
                                  QStringLiteral("Pas encore de compte ? S'inscrire"), cadre);
    connect(m_lienInscription, &QPushButton::clicked, this,
            [this] { m_conteneur.lire(appRouterProvider)->go(QStringLiteral("/register")); });
    colonne->addWidget(m_lienInscription, 0, Qt::AlignCenter);

    auto* lienClient =
        lienTexte(QStringLiteral("lienEspaceClient"), QStringLiteral("[TEST] Accès espace client"), cadre);
    connect(lienClient, &QPushButton::clicked, this,
            [this] { m_conteneur.lire(appRouterProvider)->push(QStringLiteral("/client/login")); });
    colonne->addWidget(lienClient, 0, Qt::AlignCenter);
}

// seConnecter() pairs the call with true with one with false at its end. An exit added between the
// two has to unlock the form too, unless the screen is gone.
void LoginScreen::definirOccupe(bool occupe)
{
    m_email->setEnabled(!occupe);
    m_motDePasse->setEnabled(!occupe);
    m_lienOublie->setEnabled(!occupe);
    m_lienInscription->setEnabled(!occupe);
    m_action->definirOccupe(occupe);
}

void LoginScreen::definirErreur(const std::optional<QString>& erreur)
{
    definirMessage(m_erreur, erreur);
}

namespace
{
// A sign-in that waited may find another account signed in meanwhile: that one is left alone.
bool toujoursConnecte(Conteneur& conteneur, const QString& uid)
{
    // The account is read afresh at each call, because it can change during a wait. An empty uid
    // matches nobody, so a failure that comes before the account is known signs no one out.
    const std::optional<UtilisateurCloud> actuel = conteneur.lire(firebaseAuthProvider)->utilisateurActuel();
    return !uid.isEmpty() && actuel && actuel->uid == uid;
}
} // namespace

// Ends in one of three ways: a message in the error line, a navigation, or neither when a failure
// after the sign-in is left to the router.
QCoro::Task<> LoginScreen::seConnecter()
{
    // The screen can be destroyed while the coroutine waits, and the pointer then becomes null.
    // The container is taken as a local reference so that the code after a wait doesn't go through
    // this.
    QPointer<LoginScreen> moi(this);
    Conteneur& conteneur = m_conteneur;
    // The application may close during the wait, taking the container with it.
    QPointer<Conteneur> conteneurVivant(&conteneur);
    // Done before the form is locked, so this early return has nothing to undo.
    if (const std::optional<QString> refus = refusHorsLigne(conteneur)) {
        definirErreur(refus);
        co_return;
    }
    definirOccupe(true);
    definirErreur(std::nullopt);

    // These four carry the outcome past the try block. A filled uid also marks that authentication
    // succeeded, which changes how a later failure is treated.
    std::exception_ptr echec;
    std::optional<QString> erreurRefus;
    std::optional<QString> destination;
    QString uid;
    try {
        const std::shared_ptr<AuthService> auth = conteneur.lire(authServiceProvider);
        co_await auth->connecter(m_email->texte().trimmed(), m_motDePasse->texte().trimmed());
        const std::optional<UtilisateurCloud> utilisateur =
            conteneur.lire(firebaseAuthProvider)->utilisateurActuel();
        // Thrown while uid is still empty: it ends in the "Profil introuvable" message, without a
        // sign-out.
        if (!utilisateur)
            throw ErreurDelaiProfil(QStringLiteral("Utilisateur connecté introuvable."));
        // Set before the profile is awaited, so that a failure of that wait is known to come after
        // the sign-in.
        uid = utilisateur->uid;
        const AppUserProfile profil = co_await attendreProfilDe(conteneur, uid);
        const AppTypeCompte type = profil.typeCompte;
        if (type == AppTypeCompte::client) {
            // Signing out comes before the message is set: if it throws, the refusal text stays
            // empty and the failure goes through the sorting below. When another account has taken
            // over, the sign-out is skipped but the refusal is still shown.
            if (toujoursConnecte(conteneur, uid))
                co_await deconnecterProprement(conteneur);
            erreurRefus =
                QStringLiteral("Ce compte est un compte client — utilisez l'écran de connexion client.");
        } else if (type == AppTypeCompte::reseau) {
            BaseDocuments* documents = conteneur.lire(firestoreProvider);
            const InstantaneDocument acteur =
                co_await documents->lire(documents->document(QStringLiteral("reseau/") + profil.uid));
            // A missing document gives an empty value, so it goes through the same test as a
            // document whose status is absent.
            const Valeur statut =
                acteur.existe() ? acteur.donnees().valeur(QStringLiteral("statut")) : Valeur();
            // The comparison is exact: "actif" passes, "Actif" is refused.
            if (!statut.estTexte() || statut.versTexte() != QLatin1String("actif")) {
                if (toujoursConnecte(conteneur, uid))
                    co_await deconnecterProprement(conteneur);
                erreurRefus = QStringLiteral("Ce compte a été désactivé.");
            } else {
                destination = QStringLiteral("/reseau");
            }
        } else if (type == AppTypeCompte::supraAdmin || type == AppTypeCompte::adminDelegue) {
            destination = QStringLiteral("/admin");
        } else {
            const std::shared_ptr<CurrentUserService> service = conteneur.lire(currentUserServiceProvider);
            // Awaited before the destination is set, so if recording the connection fails this
            // code doesn't navigate.
            co_await service->mettreAJourDerniereConnexion(profil);
            destination = QStringLiteral("/dashboard");
        }
    } catch (...) {
        // C++ forbids co_await inside a handler, and the sign-out further down needs one, so the
        // exception is kept and sorted after the block.
        echec = std::current_exception();
    }

    // Once signed in, a failure other than the profile's wait shows nothing: the router's redirect
    // decides where the signed-in user goes.
    if (echec && !uid.isEmpty()) {
        try {
            std::rethrow_exception(echec);
        } catch (const ErreurDelaiProfil&) {
        } catch (...) {
            // Clearing the pointer inside the handler is allowed, since the exception being
            // handled stays alive until the handler ends.
            echec = nullptr;
        }
    }
    if (std::optional<QString> reseau = messageEchecReseau(echec)) {
        erreurRefus = reseau;
        echec = nullptr;
    }
    // Turns a failure into its message and clears it, except for the profile's wait. Past this
    // block a failure still set therefore means that the profile was not found, and the next two
    // tests rely on it.
    if (echec) {
        try {
            std::rethrow_exception(echec);
        } catch (const ErreurAuthCloud& e) {
            erreurRefus = messageErreurConnexion(e.code(), e.message());
            echec = nullptr;
        } catch (const ErreurDelaiProfil&) {
        } catch (...) {
            // The text has to be taken before the pointer is cleared on the next line.
            erreurRefus = QStringLiteral("Erreur : ") + texteErreur(echec);
            echec = nullptr;
        }
    }
    // The container's pointer is tested first because toujoursConnecte() reads from the container.
    // Signing out lets the user start again from a signed-out state, and a failure here is
    // swallowed so that the profile message is still shown.
    if (echec && conteneurVivant && toujoursConnecte(conteneur, uid)) {
        try {
            co_await deconnecterProprement(conteneur);
        } catch (...) {
        }
    }
    if (echec) {
        erreurRefus = QStringLiteral("Profil introuvable. Vérifiez votre connexion internet puis réessayez.");
    }
    // From here on the widgets are used again, so a destroyed screen ends the coroutine.
    if (!moi)
        co_return;
    // A refusal wins over a destination.
    if (erreurRefus)
        definirErreur(erreurRefus);
    else if (destination)
        conteneur.lire(appRouterProvider)->go(*destination);
    // Tested again because the navigation just above may have destroyed the screen.
    if (moi)
        definirOccupe(false);
}

QCoro::Task<> LoginScreen::motDePasseOublie()
{
    QPointer<LoginScreen> moi(this);
    // The dialogue is a child of the screen and can disappear with it, hence a pointer of its own
    // that becomes null.
    QPointer<DialogueMotDePasseOublie> dialogue = new DialogueMotDePasseOublie(m_email->texte(), this);
    dialogue->open();
    // open() returns at once. The coroutine resumes on finished, whose argument is the dialogue's
    // result, without blocking the event loop.
    const int resultat = co_await qCoro(dialogue.data(), &QDialog::finished);
    if (!moi || !dialogue)
        co_return;
    const QString email = dialogue->email();
    // Placed before the test of the result, so that a cancelled dialogue is freed too. The address
    // was copied first because it is still needed afterwards.
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return;

    std::optional<QString> message;
    try {
        // m_conteneur is read before the next wait, while the screen is known to exist. After that
        // wait the screen is checked again.
        const std::shared_ptr<AuthService> auth = m_conteneur.lire(authServiceProvider);
        co_await auth->envoyerEmailReinitialisation(email);
        message = QStringLiteral("Email de réinitialisation envoyé, vérifiez votre boîte de réception.");
    } catch (const ErreurAuthCloud& e) {
        message = QStringLiteral("Erreur : ") + e.message();
    } catch (...) {
        message = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (moi && message)
        afficherMessage(this, *message, BarreMessage::Genre::Info, 4000);
}
