#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class AppPhoneField;
class AppTextField;
class BoutonOuProgression;
class Conteneur;
class QLabel;
class QPushButton;

// "Connexion client" (its bar carries the way back): the phone ("champTelephone", Cameroun first) and the
// masked password
// ("champMotDePasse"), the link "Pas encore de compte ? Créez-le ici" ("lienCreerCompte"), the error line
// ("erreur") and "Se connecter" ("boutonPrincipal"). Signs in with the e-mail of the phone's client
// account and opens /espace-client once comptes_clients/{uid} is found.
class ClientLoginScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClientLoginScreen)

public:
    explicit ClientLoginScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    bool occupe() const { return m_occupe; }

private:
    void definirOccupe(bool occupe);
    QCoro::Task<> _seConnecter();

    Conteneur& m_conteneur;
    AppPhoneField* m_telephone = nullptr;
    AppTextField* m_motDePasse = nullptr;
    QPushButton* m_lienCreation = nullptr;
    QLabel* m_erreur = nullptr;
    BoutonOuProgression* m_action = nullptr;
    QString m_valeurTelephone;
    bool m_occupe = false;
};
