/*
 * Shows the signed-in account's e-mail and changes its password. A click runs changerMotDePasse(),
 * which checks the input locally, then the network, and only then locks the form and calls the
 * service. The outcome lands in one of two message lines, and the fields are emptied on success
 * alone. m_occupe is both the lock on the fields and the guard against a second run.
 */
#include "app/presentation/screens/comptes/my_profile_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/providers/auth_service_provider.h"
#include "app/core/services/auth_service.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"

namespace
{

AppTextField* champMotDePasse(const QString& nom, const QString& libelle, QWidget* parent)
{
    auto* champ = new AppTextField(libelle, parent);
    champ->setObjectName(nom);
    champ->definirSaisieMasquee(true);
    return champ;
}

} // namespace

// Both codes can mean that the old password was refused, so they share one message. Other codes
// show the service's own text after "Erreur : ".
QString messageErreurChangementMotDePasse(const QString& code, const QString& message)
{
    if (code == QLatin1String("wrong-password") || code == QLatin1String("invalid-credential"))
        return QStringLiteral("Ancien mot de passe incorrect.");
    if (code == QLatin1String("weak-password"))
        return QStringLiteral("Le nouveau mot de passe est trop faible.");
    return QStringLiteral("Erreur : ") + message;
}

// The e-mail label is left empty here; showEvent() fills it.
MyProfileScreen::MyProfileScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(conteneur)
{
    setObjectName(QStringLiteral("myProfileScreen"));
    const ColonneDefilante page = ecranAvecBarre(this, QStringLiteral("Mon profil"));
    QWidget* contenu = page.contenu;
    QVBoxLayout* colonne = page.colonne;

    auto* compte = new QLabel(QStringLiteral("Compte"), contenu);
    appliquerStyleTexte(compte, AppTextStyles::titre());
    colonne->addWidget(compte);
    m_email = new QLabel(contenu);
    m_email->setObjectName(QStringLiteral("email"));
    colonne->addWidget(m_email);

    auto* titre = new QLabel(QStringLiteral("Changer mon mot de passe"), contenu);
    appliquerStyleTexte(titre, AppTextStyles::titre());
    colonne->addWidget(titre);
    m_ancien = champMotDePasse(QStringLiteral("champAncien"), QStringLiteral("Ancien mot de passe"), contenu);
    colonne->addWidget(m_ancien);
    m_nouveau =
        champMotDePasse(QStringLiteral("champNouveau"), QStringLiteral("Nouveau mot de passe"), contenu);
    m_nouveau->definirIndication(QStringLiteral("6 caractères minimum"));
    colonne->addWidget(m_nouveau);
    m_confirmation = champMotDePasse(QStringLiteral("champConfirmation"),
                                     QStringLiteral("Confirmer le nouveau mot de passe"), contenu);
    colonne->addWidget(m_confirmation);
    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_erreur);
    m_succes = ligneMessage(QStringLiteral("succes"), CouleursApp::succes, contenu);
    colonne->addWidget(m_succes);
    // Shares its parent with the three password fields, which is what lets Enter in one of them
    // start the change.
    m_action = new BoutonOuProgression(
        QStringLiteral("Changer le mot de passe"), [this] { lancerDetache(changerMotDePasse(), this); },
        contenu);
    colonne->addWidget(m_action);
    colonne->addStretch(1);
}

// Reads the account at each showing rather than once at construction, so a screen shown again
// after a change of account displays the current address. Without an account the label is emptied.
void MyProfileScreen::showEvent(QShowEvent* evenement)
{
    const std::optional<UtilisateurCloud> utilisateur =
        m_conteneur.lire(firebaseAuthProvider)->utilisateurActuel();
    m_email->setText(utilisateur ? utilisateur->email : QString());
    QWidget::showEvent(evenement);
}

void MyProfileScreen::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    m_ancien->setEnabled(!occupe);
    m_nouveau->setEnabled(!occupe);
    m_confirmation->setEnabled(!occupe);
    m_action->definirOccupe(occupe);
}

// The checks run from the cheapest to the network one, and the first that fails sets the message
// and stops. They all come before the lock, so their early returns leave the form usable.
QCoro::Task<> MyProfileScreen::changerMotDePasse()
{
    // A second start during the wait would send another change with the same old password.
    if (m_occupe)
        co_return;
    const QString ancien = m_ancien->texte();
    const QString nouveau = m_nouveau->texte();
    // The confirmation needs no test here: the new password is not empty past this point, so an
    // empty confirmation fails the comparison below.
    if (ancien.isEmpty() || nouveau.isEmpty()) {
        definirMessage(m_erreur, QStringLiteral("Tous les champs sont obligatoires."));
        co_return;
    }
    // size() counts UTF-16 units: "abc12" gives 5 and is refused, "abc123" gives 6 and passes, and
    // a character outside the basic plane counts for two.
    if (nouveau.size() < 6) {
        definirMessage(m_erreur,
                       QStringLiteral("Le nouveau mot de passe doit contenir au moins 6 caractères."));
        co_return;
    }
    if (m_confirmation->texte() != nouveau) {
        definirMessage(m_erreur,
                       QStringLiteral("La confirmation ne correspond pas au nouveau mot de passe."));
        co_return;
    }
    if (const std::optional<QString> refus = refusHorsLigne(m_conteneur)) {
        definirMessage(m_erreur, refus);
        co_return;
    }
    QPointer<MyProfileScreen> moi(this);
    definirOccupe(true);
    // Both lines are cleared, so that the result of an earlier attempt doesn't stay beside the new
    // one.
    definirMessage(m_erreur, std::nullopt);
    definirMessage(m_succes, std::nullopt);
    std::optional<QString> erreur;
    try {
        const std::shared_ptr<AuthService> auth = m_conteneur.lire(authServiceProvider);
        // Uses the copies taken before the checks, so what is sent is exactly what was compared
        // with the confirmation.
        co_await auth->changerMotDePasse(ancien, nouveau);
    } catch (const ErreurAuthCloud& e) {
        erreur = messageErreurChangementMotDePasse(e.code(), e.message());
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + descriptionEchec(std::current_exception());
    }
    // The screen may have been destroyed during the wait, and everything below touches its
    // widgets.
    if (!moi)
        co_return;
    if (erreur) {
        definirMessage(m_erreur, erreur);
    } else {
        // After a failure the three fields keep their text, so the user can correct one without
        // typing the others again.
        m_ancien->definirTexte(QString());
        m_nouveau->definirTexte(QString());
        m_confirmation->definirTexte(QString());
        definirMessage(m_succes, QStringLiteral("Mot de passe changé avec succès."));
    }
    // Reached after success and failure alike, since both handlers turn the exception into a text
    // instead of leaving the coroutine.
    definirOccupe(false);
}
