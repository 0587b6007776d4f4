#pragma once

#include <exception>
#include <functional>

#include <QCoroTask>
#include <QString>
#include <QWidget>

class AppPhoneField;
class AppTextField;
class BoutonOuProgression;
class Conteneur;
class QCheckBox;
class QLabel;
class QStackedLayout;

// "Créer mon compte": the phone ("champTelephone", Cameroun first), the SMS code ("champCode"), then the
// masked password ("champMotDePasse"), the optional e-mail ("champEmail") and the consent box
// ("caseConsentement"), the error line ("erreur") and the step's button ("boutonPrincipal"). The phone
// account gets an e-mail and password credential and lierCompteClientAuxFiches makes its client account.
class ClientCreerCompteScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClientCreerCompteScreen)

public:
    enum class _Etape { telephone, otp, motDePasse, termine };

    explicit ClientCreerCompteScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    _Etape etape() const { return m_etape; }
    bool occupe() const { return m_occupe; }

private:
    void allerA(_Etape etape);
    void definirOccupe(bool occupe);
    void mettreAJourBouton();
    void agir();
    QCoro::Task<> _envoyerOtp();
    QCoro::Task<> _validerOtp();
    QCoro::Task<> _definirMotDePasseEtTerminer();
    // A step of the form (etapeFormulaire on this screen).
    QCoro::Task<bool> etape(std::function<QCoro::Task<>()> action,
                            std::function<QString(std::exception_ptr)> echec = {});

    Conteneur& m_conteneur;
    _Etape m_etape = _Etape::telephone;
    QString m_valeurTelephone;
    QString m_idVerification;
    bool m_occupe = false;
    QStackedLayout* m_pile = nullptr;
    AppPhoneField* m_telephone = nullptr;
    QLabel* m_codeEnvoye = nullptr;
    AppTextField* m_code = nullptr;
    AppTextField* m_motDePasse = nullptr;
    AppTextField* m_email = nullptr;
    QCheckBox* m_consentement = nullptr;
    QLabel* m_erreur = nullptr;
    BoutonOuProgression* m_action = nullptr;
};
