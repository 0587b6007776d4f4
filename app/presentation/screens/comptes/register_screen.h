#pragma once

#include <optional>

#include <QCoroTask>
#include <QWidget>

class AppPhoneField;
class AppTextField;
class BoutonOuProgression;
class Conteneur;
class QCheckBox;
class QLabel;
class QPushButton;

// The owner's registration: "champEmail", "champMotDePasse", "champNom", the phone field "champTelephone",
// the acceptance box "caseAcceptation" with the legal links, the error line "erreur", "boutonPrincipal"
// (S'inscrire, without action while the box is unticked) and "lienConnexion". Creates the account, then
// the owner's user document, then goes to /creation-boutique. When the document cannot be written after
// the account was created, the panel "reprise" offers "boutonReessayer" (the same write again) and
// "boutonDeconnecter" (the clean sign-out).
class RegisterScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterScreen)

public:
    explicit RegisterScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    // What the user document is written with once the account exists.
    struct ProfilAEcrire {
        QString email;
        QString nom;
        QString telephone;
        QString uid;
    };

    QCoro::Task<> sInscrire();
    QCoro::Task<> ecrireProfil();
    QCoro::Task<> seDeconnecter();
    void mettreAJour();

    Conteneur& m_conteneur;
    AppTextField* m_email = nullptr;
    AppTextField* m_motDePasse = nullptr;
    AppTextField* m_nom = nullptr;
    AppPhoneField* m_telephone = nullptr;
    QCheckBox* m_acceptation = nullptr;
    QLabel* m_texteAcceptation = nullptr;
    QLabel* m_erreur = nullptr;
    BoutonOuProgression* m_action = nullptr;
    QWidget* m_reprise = nullptr;
    QPushButton* m_lienConnexion = nullptr;
    QString m_valeurTelephone;
    bool m_occupe = false;
    std::optional<ProfilAEcrire> m_profilAEcrire;
};

// The error shown for a refused account creation, by the authentication error's code.
QString messageErreurInscription(const QString& code, const QString& message);
