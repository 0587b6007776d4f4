#pragma once

#include <optional>

#include <QCoroTask>
#include <QWidget>

class AppTextField;
class BoutonOuProgression;
class Conteneur;
class QLabel;

// The signed-in account's e-mail ("email") and the password change: "champAncien", "champNouveau",
// "champConfirmation", the lines "erreur" (red) and "succes" (green), and "boutonPrincipal". The
// passwords are used exactly as typed.
class MyProfileScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyProfileScreen)

public:
    explicit MyProfileScreen(Conteneur& conteneur, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* evenement) override;

private:
    QCoro::Task<> changerMotDePasse();
    void definirOccupe(bool occupe);

    Conteneur& m_conteneur;
    QLabel* m_email = nullptr;
    AppTextField* m_ancien = nullptr;
    AppTextField* m_nouveau = nullptr;
    AppTextField* m_confirmation = nullptr;
    QLabel* m_erreur = nullptr;
    QLabel* m_succes = nullptr;
    BoutonOuProgression* m_action = nullptr;
    bool m_occupe = false;
};

// The error shown for a refused password change, by the authentication error's code.
QString messageErreurChangementMotDePasse(const QString& code, const QString& message);
