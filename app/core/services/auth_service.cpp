/*
 * Passes the account operations on to the authentication client, awaiting each so that its errors
 * reach the caller; changing the password is the one that chains two steps.
 */
#include "app/core/services/auth_service.h"

#include "platform/cloud/authentification_cloud.h"
#include "platform/values/erreur.h"

AuthService::AuthService(AuthentificationCloud& auth)
    : m_auth(auth)
{
}

QCoro::Task<> AuthService::connecter(QString email, QString motDePasse)
{
    co_await m_auth.connecter(std::move(email), std::move(motDePasse));
}

QCoro::Task<QString> AuthService::inscrire(QString email, QString motDePasse)
{
    const UtilisateurCloud utilisateur = co_await m_auth.inscrire(std::move(email), std::move(motDePasse));
    co_return utilisateur.uid;
}

QCoro::Task<> AuthService::deconnecter()
{
    co_await m_auth.deconnecter();
}

QCoro::Task<> AuthService::envoyerEmailReinitialisation(QString email)
{
    co_await m_auth.envoyerReinitialisation(std::move(email));
}

QCoro::Task<> AuthService::changerMotDePasse(QString motDePasseActuel, QString nouveauMotDePasse)
{
    const std::optional<UtilisateurCloud> utilisateur = m_auth.utilisateurActuel();
    if (!utilisateur || utilisateur->email.isEmpty())
        throw Erreur(QStringLiteral("Aucun utilisateur connecté."));
    // The e-mail is the account's own, not one given by the caller. A refused re-authentication
    // throws here, before the new password is sent.
    co_await m_auth.reauthentifier(utilisateur->email, std::move(motDePasseActuel));
    co_await m_auth.changerMotDePasse(std::move(nouveauMotDePasse));
}
