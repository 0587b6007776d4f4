#pragma once

#include <QCoroTask>
#include <QString>

class AuthentificationCloud;

// The e-mail and password operations of the authentication backend. Its refusals reach the caller
// unchanged (ErreurAuthCloud with the kit's code). The authentication client must outlive it.
class AuthService final
{
public:
    explicit AuthService(AuthentificationCloud& auth);

    QCoro::Task<> connecter(QString email, QString motDePasse);
    // Creates the account, which also signs it in; gives its uid.
    QCoro::Task<QString> inscrire(QString email, QString motDePasse);
    QCoro::Task<> deconnecter();
    QCoro::Task<> envoyerEmailReinitialisation(QString email);
    // Re-authenticates with the account's e-mail and the current password, then sets the new one.
    // Without a signed-in user or an account e-mail: Erreur "Aucun utilisateur connecté.".
    QCoro::Task<> changerMotDePasse(QString motDePasseActuel, QString nouveauMotDePasse);

private:
    AuthentificationCloud& m_auth;
};
