#pragma once

#include <QCoroTask>
#include <QWidget>

class AppTextField;
class BoutonOuProgression;
class Conteneur;
class QLabel;
class QPushButton;

// The staff sign-in: "champEmail", "champMotDePasse", "lienMotDePasseOublie", the error line "erreur",
// "boutonPrincipal" (Se connecter), "lienInscription" and "lienEspaceClient". After the sign-in it waits
// for the profile, refuses client accounts and inactive network actors, records the last connection of
// owners, employees and dealer collaborators, then goes to the account's space.
class LoginScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginScreen)

public:
    explicit LoginScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    QCoro::Task<> seConnecter();
    QCoro::Task<> motDePasseOublie();
    void definirOccupe(bool occupe);
    void definirErreur(const std::optional<QString>& erreur);

    Conteneur& m_conteneur;
    AppTextField* m_email = nullptr;
    AppTextField* m_motDePasse = nullptr;
    QPushButton* m_lienOublie = nullptr;
    QLabel* m_erreur = nullptr;
    BoutonOuProgression* m_action = nullptr;
    QPushButton* m_lienInscription = nullptr;
};

// The error shown for a refused sign-in, by the authentication error's code.
QString messageErreurConnexion(const QString& code, const QString& message);
