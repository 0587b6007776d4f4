#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class Conteneur;

// The disabled-account screen: "Ce compte a été désactivé." and the button "Retour à la connexion"
// ("retourConnexion"). Two seconds after it is first shown it signs out cleanly, then goes to /login if
// it is still shown; the button does the same at once (the scheduled sign-out still runs).
class CompteDesactiveScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompteDesactiveScreen)

public:
    static constexpr int delaiDeconnexionMs = 2000;

    explicit CompteDesactiveScreen(Conteneur& conteneur, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* evenement) override;

private:
    static QCoro::Task<> deconnecter(QPointer<Conteneur> conteneur, QPointer<CompteDesactiveScreen> ecran);
    static QCoro::Task<> deconnecterApresDelai(QPointer<Conteneur> conteneur,
                                               QPointer<CompteDesactiveScreen> ecran);

    QPointer<Conteneur> m_conteneur;
    bool m_planifiee = false;
};
