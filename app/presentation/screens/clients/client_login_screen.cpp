/*
 * Signs a client in with a phone number and a password, in three ordered steps: a cloud function
 * gives the e-mail for the phone, the authentication signs in with that e-mail, and the document
 * comptes_clients/{uid} confirms that the account is a client's. The steps form one coroutine run
 * by etapeFormulaire, and throw Refus when they have their own text for the user. An account
 * without the document is signed out again before the refusal, and /espace-client opens only after
 * all three steps succeed.
 */
#include "app/presentation/screens/clients/client_login_screen.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/constants/app_countries.h"
#include "app/core/services/appel_fonction_client.h"
#include "app/core/session/deconnexion.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/clients/formulaire_client.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/app_phone_field.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/ecrans/etape_formulaire.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"

namespace
{
// A refusal of the e-mail look-up, a failure of the sign-in, or the signed-in account not being a client's.
struct Refus {
    // Shown as it stands in the error line, so it must be a complete sentence for the user.
    QString message;
};

// Works on its own copy, so the caller's text keeps its spaces.
QString sansEspaces(QString texte)
{
    texte.remove(QLatin1Char(' '));
    return texte;
}
} // namespace

ClientLoginScreen::ClientLoginScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(conteneur)
{
    setObjectName(QStringLiteral("clientLoginScreen"));
    QVBoxLayout* colonne = colonneFormulaire(QStringLiteral("Connexion client"), this);
    QWidget* cadre = colonne->parentWidget();

    m_telephone = new AppPhoneField(AppCountry::liste().front(), QString(), cadre);
    m_telephone->setObjectName(QStringLiteral("champTelephone"));
    connect(m_telephone, &AppPhoneField::numeroModifie, this,
            [this](const QString& numero) { m_valeurTelephone = numero.trimmed(); });
    colonne->addWidget(m_telephone);
    m_motDePasse = new AppTextField(QStringLiteral("Mot de passe"), cadre);
    m_motDePasse->setObjectName(QStringLiteral("champMotDePasse"));
    m_motDePasse->definirSaisieMasquee(true);
    colonne->addWidget(m_motDePasse);

    m_lienCreation = lienTexte(QStringLiteral("lienCreerCompte"),
                               QStringLiteral("Pas encore de compte ? Créez-le ici"), cadre);
    connect(m_lienCreation, &QPushButton::clicked, this,
            [this] { m_conteneur.lire(appRouterProvider)->push(QStringLiteral("/client/creer-compte")); });
    colonne->addWidget(m_lienCreation, 0, Qt::AlignCenter);

    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, cadre);
    m_erreur->setAlignment(Qt::AlignCenter);
    colonne->addWidget(m_erreur);

    m_action = new BoutonOuProgression(
        QStringLiteral("Se connecter"), [this] { lancerDetache(_seConnecter(), this); }, cadre);
    colonne->addWidget(m_action);
}

// Locks the two fields and the button during the sign-in; the link to account creation is left as
// it is.
void ClientLoginScreen::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    m_telephone->setEnabled(!occupe);
    m_motDePasse->setEnabled(!occupe);
    m_action->definirOccupe(occupe);
}

QCoro::Task<> ClientLoginScreen::_seConnecter()
{
    if (m_occupe)
        co_return;
    const QString telephone = m_valeurTelephone.trimmed();
    const QString motDePasse = m_motDePasse->texte().trimmed();
    // Only empty values are refused here; whether the password is right is left to the
    // authentication.
    if (telephone.isEmpty() || motDePasse.isEmpty()) {
        definirMessage(m_erreur, QStringLiteral("Renseignez votre téléphone et votre mot de passe."));
        co_return;
    }
    // A local reference lets the steps, and the navigation after the last await, reach the
    // container without reading a member of this screen.
    Conteneur& conteneur = m_conteneur;
    const auto etape = [&conteneur, telephone, motDePasse]() -> QCoro::Task<> {
        QString email;
        try {
            const Carte arguments{{QStringLiteral("telephone"), Valeur(sansEspaces(telephone))}};
            QCoro::Task<Carte> resolution =
                AppelFonctionClient::appeler(QStringLiteral("resoudreEmailPourTelephone"), arguments);
            const Carte reponse = co_await std::move(resolution);
            const Valeur& trouve = reponse.valeur(QStringLiteral("email"));
            // An answer without a text e-mail counts as a failure, so the sign-in is not tried
            // with an empty address.
            if (!trouve.estTexte())
                throw Erreur(QStringLiteral("Réponse sans e-mail."));
            email = trouve.versTexte();
        } catch (const ErreurFonctionClient& e) {
            // Only "not-found" means that the number has no account; other codes show the
            // function's own message.
            throw Refus{e.code() == QLatin1String("not-found")
                            ? QStringLiteral("Aucun compte trouvé pour ce numéro.")
                            : QStringLiteral("Erreur : ") + e.message()};
        }
        QString uid;
        try {
            QCoro::Task<UtilisateurCloud> connexion =
                conteneur.lire(firebaseAuthProvider)->connecter(email, motDePasse);
            uid = (co_await std::move(connexion)).uid;
        } catch (const ErreurCloud& e) {
            // The code goes to the debug log, while the user reads one text whichever code came
            // back.
            qDebug().noquote().nospace() << "Erreur connexion client : " << e.code();
            throw Refus{QStringLiteral("Téléphone ou mot de passe incorrect.")};
        }
        // The look-up needs the uid, so it can only follow the sign-in. That is why a refusal here
        // has a session to close, unlike the earlier ones.
        BaseDocuments* documents = conteneur.lire(firestoreProvider);
        QCoro::Task<InstantaneDocument> lecture =
            documents->lire(documents->document(QStringLiteral("comptes_clients/") + uid));
        const InstantaneDocument compte = co_await std::move(lecture);
        if (!compte.existe()) {
            // The sign-out is awaited before the throw, so the message appears once the session
            // has been closed.
            QCoro::Task<> deconnexion = deconnecterProprement(conteneur);
            co_await std::move(deconnexion);
            throw Refus{QStringLiteral("Ce compte n'est pas un compte client.")};
        }
    };
    // Rethrows the stored exception to find its type. A Refus gives its message unchanged, and
    // anything else, such as a failed document read, gets the "Erreur : " prefix and a
    // description.
    const auto echec = [](std::exception_ptr erreur) -> QString {
        try {
            std::rethrow_exception(erreur);
        } catch (const Refus& r) {
            return r.message;
        } catch (...) {
            return QStringLiteral("Erreur : ") + descriptionEchec(erreur);
        }
    };
    QCoro::Task<bool> connexion = etapeFormulaire(
        this, [this](bool occupe) { definirOccupe(occupe); }, m_erreur, etape, echec);
    if (co_await std::move(connexion))
        conteneur.lire(appRouterProvider)->go(QStringLiteral("/espace-client"));
}
