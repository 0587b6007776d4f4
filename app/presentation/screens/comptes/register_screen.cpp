/*
 * Creates an account in two steps that can fail separately: the authentication account, then the
 * owner's profile. sInscrire() does the first and stores what the second needs in m_profilAEcrire;
 * ecrireProfil() does the second and can be run again from the recovery buttons without creating
 * the account twice. The screen's state is m_occupe, m_profilAEcrire and the acceptance box, and
 * mettreAJour() derives the widgets from them, so a change to one of these has to be followed by a
 * call to it. Success leads to the creation of the shop.
 */
#include "app/presentation/screens/comptes/register_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/constants/app_countries.h"
#include "app/core/providers/auth_service_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/services/auth_service.h"
#include "app/core/services/echec_reseau.h"
#include "app/core/services/ecriture_kit.h"
#include "app/core/session/deconnexion.h"
#include "app/data/repositories/session/user_repository.h"
#include "app/data/sources/contexte_application.h"
#include "app/presentation/providers/session/user_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_phone_field.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/informations/lien_page_legale.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

// A code without a case, such as "operation-not-allowed", shows the service's message after
// "Erreur : ".
QString messageErreurInscription(const QString& code, const QString& message)
{
    if (code == QLatin1String("email-already-in-use"))
        return QStringLiteral("Cet email est déjà utilisé.");
    if (code == QLatin1String("invalid-email"))
        return QStringLiteral("Email invalide.");
    if (code == QLatin1String("weak-password"))
        return QStringLiteral("Mot de passe trop faible (6 caractères min).");
    return QStringLiteral("Erreur : ") + message;
}

// Builds the form and the recovery row side by side in the same column; mettreAJour() decides
// which of the two is visible.
RegisterScreen::RegisterScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(conteneur)
{
    setObjectName(QStringLiteral("registerScreen"));
    const ColonneDefilante page = ecranAvecBarre(this, QStringLiteral("Inscription"));
    QWidget* contenu = page.contenu;
    QVBoxLayout* colonne = page.colonne;

    auto* titre = new QLabel(QStringLiteral("Créer votre compte"), contenu);
    appliquerStyleTexte(titre, AppTextStyles::titre());
    colonne->addWidget(titre);

    m_email = new AppTextField(QStringLiteral("Email"), contenu);
    m_email->setObjectName(QStringLiteral("champEmail"));
    m_email->definirIndication(QStringLiteral("exemple@email.com"));
    colonne->addWidget(m_email);
    m_motDePasse = new AppTextField(QStringLiteral("Mot de passe"), contenu);
    m_motDePasse->setObjectName(QStringLiteral("champMotDePasse"));
    m_motDePasse->definirIndication(QStringLiteral("6 caractères minimum"));
    m_motDePasse->definirSaisieMasquee(true);
    colonne->addWidget(m_motDePasse);
    m_nom = new AppTextField(QStringLiteral("Nom complet"), contenu);
    m_nom->setObjectName(QStringLiteral("champNom"));
    m_nom->definirIndication(QStringLiteral("Votre nom"));
    colonne->addWidget(m_nom);
    // The first country of the list is preselected, so that list must not be empty.
    m_telephone = new AppPhoneField(AppCountry::liste().constFirst(), QString(), contenu);
    m_telephone->setObjectName(QStringLiteral("champTelephone"));
    // The number is kept as the field reports it, and sInscrire() reads this copy instead of
    // asking the field.
    connect(m_telephone, &AppPhoneField::numeroModifie, this,
            [this](const QString& numero) { m_valeurTelephone = numero; });
    colonne->addWidget(m_telephone);

    auto* ligneAcceptation = new QHBoxLayout;
    m_acceptation = new QCheckBox(contenu);
    m_acceptation->setObjectName(QStringLiteral("caseAcceptation"));
    // Ticking or unticking gives the main button its action or takes it away.
    connect(m_acceptation, &QCheckBox::toggled, this, [this] { mettreAJour(); });
    ligneAcceptation->addWidget(m_acceptation, 0, Qt::AlignTop);
    m_texteAcceptation = texteAcceptationPagesLegales(contenu);
    m_texteAcceptation->setObjectName(QStringLiteral("texteAcceptation"));
    connect(m_texteAcceptation, &QLabel::linkActivated, this,
            [this](const QString& chemin) { ouvrirPageLegale(this, chemin); });
    ligneAcceptation->addWidget(m_texteAcceptation, 1);
    colonne->addLayout(ligneAcceptation);

    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_erreur);

    // Created without an action, because the box starts unticked; mettreAJour() supplies it later.
    m_action = new BoutonOuProgression(QStringLiteral("S'inscrire"), {}, contenu);
    colonne->addWidget(m_action);

    // Takes the main button's place once the account exists without its profile: the user can
    // write the profile again or sign out.
    m_reprise = new QWidget(contenu);
    m_reprise->setObjectName(QStringLiteral("reprise"));
    auto* boutonsReprise = new QHBoxLayout(m_reprise);
    boutonsReprise->setContentsMargins(0, 0, 0, 0);
    auto* reessayer = new PrimaryButton(
        QStringLiteral("Réessayer"), [this] { lancerDetache(ecrireProfil(), this); }, m_reprise);
    reessayer->setObjectName(QStringLiteral("boutonReessayer"));
    boutonsReprise->addWidget(reessayer);
    auto* deconnecter = new SecondaryButton(
        QStringLiteral("Se déconnecter"), [this] { lancerDetache(seDeconnecter(), this); }, m_reprise);
    deconnecter->setObjectName(QStringLiteral("boutonDeconnecter"));
    boutonsReprise->addWidget(deconnecter);
    colonne->addWidget(m_reprise);

    m_lienConnexion =
        lienTexte(QStringLiteral("lienConnexion"), QStringLiteral("Déjà un compte ? Se connecter"), contenu);
    connect(m_lienConnexion, &QPushButton::clicked, this,
            [this] { m_conteneur.lire(appRouterProvider)->go(QStringLiteral("/login")); });
    colonne->addWidget(m_lienConnexion, 0, Qt::AlignCenter);
    colonne->addStretch(1);

    // Has to come last, since it touches widgets created throughout the constructor. It hides the
    // recovery row at the start.
    mettreAJour();
}

// Brings the widgets in line with the state. Idle with no profile pending, the fields are open and
// the main button is shown. With a profile pending, the fields are locked and the main button is
// hidden, and the recovery row appears once nothing is running. It can be called repeatedly, as it
// depends on the current state alone.
void RegisterScreen::mettreAJour()
{
    const bool enReprise = m_profilAEcrire.has_value();
    // The fields stay locked during recovery as well: the pending profile was copied from them,
    // and editing them would no longer change what is written.
    const bool saisie = !m_occupe && !enReprise;
    m_email->setEnabled(saisie);
    m_motDePasse->setEnabled(saisie);
    m_nom->setEnabled(saisie);
    m_telephone->setEnabled(saisie);
    m_acceptation->setEnabled(saisie);
    m_lienConnexion->setEnabled(saisie);
    m_action->setVisible(!enReprise);
    m_reprise->setVisible(enReprise && !m_occupe);
    m_action->definirOccupe(m_occupe);
    // An empty action is how the form refuses to register before the box is ticked.
    if (m_acceptation->isChecked())
        m_action->bouton()->definirAction([this] { lancerDetache(sInscrire(), this); });
    else
        m_action->bouton()->definirAction({});
}

// Creates the authentication account, then goes straight on to the profile. A failure of the first
// step leaves the form open for another try.
QCoro::Task<> RegisterScreen::sInscrire()
{
    // Checks again what the button already enforces, so the rule holds however the coroutine is
    // started.
    if (!m_acceptation->isChecked() || m_occupe)
        co_return;
    if (const std::optional<QString> refus = refusHorsLigne(m_conteneur)) {
        definirMessage(m_erreur, refus);
        co_return;
    }
    QPointer<RegisterScreen> moi(this);
    m_occupe = true;
    definirMessage(m_erreur, std::nullopt);
    mettreAJour();

    const QString email = m_email->texte().trimmed();
    std::optional<QString> uid;
    std::optional<QString> erreur;
    try {
        const std::shared_ptr<AuthService> auth = m_conteneur.lire(authServiceProvider);
        uid = co_await auth->inscrire(email, m_motDePasse->texte().trimmed());
    } catch (const ErreurAuthCloud& e) {
        erreur = messageErreurInscription(e.code(), e.message());
    } catch (...) {
        const std::exception_ptr echec = std::current_exception();
        erreur = messageEchecReseau(echec).value_or(QStringLiteral("Erreur : ") + texteErreur(echec));
    }
    if (!moi)
        co_return;
    // Must be lowered before ecrireProfil() is called, which returns at once while it is set and
    // would leave the account without a profile.
    m_occupe = false;
    // No uid means that one of the handlers ran, so the error text is set.
    if (!uid) {
        definirMessage(m_erreur, erreur);
        mettreAJour();
        co_return;
    }
    // From here on the screen is in recovery until the profile is written or the user signs out.
    // The values are given by position and are all texts, so swapping two of them would go
    // unnoticed by the compiler.
    m_profilAEcrire = ProfilAEcrire{email, m_nom->texte().trimmed(), m_valeurTelephone.trimmed(), *uid};
    co_await ecrireProfil();
}

// Runs right after the account's creation and again from "Réessayer". Both use the stored values,
// so a retry writes the same profile under the same uid.
QCoro::Task<> RegisterScreen::ecrireProfil()
{
    if (!m_profilAEcrire || m_occupe)
        co_return;
    QPointer<RegisterScreen> moi(this);
    Conteneur& conteneur = m_conteneur;
    // A copy in the coroutine's own frame stays valid through the wait, even if the screen and its
    // member are destroyed.
    const ProfilAEcrire profil = *m_profilAEcrire;
    m_occupe = true;
    definirMessage(m_erreur, std::nullopt);
    mettreAJour();

    // The message bar belongs to the window, which outlives this screen.
    QPointer<QWidget> fenetre(window());
    std::exception_ptr echec;
    IssueEcritureKit issue = IssueEcritureKit::Confirmee;
    try {
        const std::shared_ptr<UserRepository> utilisateurs = conteneur.lire(userRepositoryProvider);
        // The wait can end without the server's confirmation. The result then says that the write
        // is pending, which is not treated as a failure.
        issue = co_await attendreEcritureKit(
            *contexteApplication().kit,
            utilisateurs->creerProfilProprietaire(profil.email, profil.nom, profil.telephone, profil.uid));
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    m_occupe = false;
    // m_profilAEcrire is left set, so mettreAJour() brings the recovery buttons back and the
    // message makes clear that the account itself exists.
    if (echec) {
        definirMessage(m_erreur,
                       QStringLiteral("Le compte a été créé, mais l'enregistrement du profil a échoué : ") +
                           descriptionEchec(echec));
        mettreAJour();
        co_return;
    }
    // Ends the recovery; a later call to ecrireProfil() would then return at once.
    m_profilAEcrire.reset();
    mettreAJour();
    // The profile may have been resolved before the document existed: resolve it again.
    conteneur.invalider(currentUserProfileProvider);
    // Comes after the invalidation, so that the next page doesn't start from the profile resolved
    // earlier.
    conteneur.lire(appRouterProvider)->go(QStringLiteral("/creation-boutique"));
    // The navigation may have destroyed the screen, so this uses locals only. A pending write
    // still leads to the next page, with a notice that the profile is kept on this computer for
    // now.
    if (issue == IssueEcritureKit::EnAttente && fenetre)
        afficherMessage(fenetre,
                        QStringLiteral("Le serveur de la boutique ne répond pas : votre profil est "
                                       "enregistré sur ce poste et lui sera envoyé dès qu'il répondra."),
                        BarreMessage::Genre::Info, 8000);
}

// The other way out of recovery: gives up writing the profile and signs the new account out. The
// account itself is not deleted here.
QCoro::Task<> RegisterScreen::seDeconnecter()
{
    if (m_occupe)
        co_return;
    QPointer<RegisterScreen> moi(this);
    m_occupe = true;
    mettreAJour();
    std::exception_ptr echec;
    try {
        co_await deconnecterProprement(m_conteneur);
    } catch (...) {
        echec = std::current_exception();
    }
    // The sign-out may have led to the screen's destruction, so it is checked before any member is
    // used.
    if (!moi)
        co_return;
    m_occupe = false;
    // On failure the pending profile is kept, so both recovery buttons come back and either can be
    // tried again.
    if (echec)
        definirMessage(m_erreur, QStringLiteral("Erreur : ") + descriptionEchec(echec));
    else {
        // Forgetting the profile reopens the fields and brings the main button back.
        m_profilAEcrire.reset();
        definirMessage(m_erreur, std::nullopt);
    }
    // Called after both state changes, for success and failure alike; earlier it would draw the
    // busy state again.
    mettreAJour();
}
