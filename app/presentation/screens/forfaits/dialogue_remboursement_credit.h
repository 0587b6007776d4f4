#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QDialog>

#include "app/data/models/forfaits/app_dette_credit_talvo.h"

class AppTextField;
class DetteCreditTalvoRepository;
class PrimaryButton;
class PuceChoix;
class QCheckBox;
class QLabel;
class QProgressBar;
class QStackedLayout;
class SecondaryButton;

// A repayment of a credit debt, in two steps: the input ("champMontant"; for a deduction from the
// dealer's wallet "champNotes" and the tick box "caseInforme", for a payment the means
// "moyenEspeces", "moyenMobileMoney", "moyenVirement", "moyenAutre", "champReference" and "champNotes"),
// then "Continuer" ("continuer") to the summary ("recapitulatif"), "Retour" ("retour") and "Confirmer"
// ("confirmer", "Réessayer" after an error). The error shows in red ("erreurRemboursement"). One
// repayment id per repayment, kept for the same amount, means, reference and notes. Accepted once the
// repayment is recorded; nothing closes it while the call runs.
class DialogueRemboursementCredit final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueRemboursementCredit)

public:
    DialogueRemboursementCredit(std::shared_ptr<DetteCreditTalvoRepository> depot,
                                AppDetteCreditTalvo dette,
                                bool prelevement,
                                double ovami,
                                QWidget* parent = nullptr);

    void reject() override;

private:
    QWidget* construireSaisie();
    void choisirMoyen(const QString& moyen);
    void continuer();
    void retour();
    QCoro::Task<> confirmer();
    QString messageRecap() const;
    void actualiser();

    std::shared_ptr<DetteCreditTalvoRepository> m_depot;
    AppDetteCreditTalvo m_dette;
    bool m_prelevement = false;
    double m_ovami = 0;
    double m_maximum = 0;
    QString m_moyen = QStringLiteral("especes");
    bool m_recap = false;
    bool m_enCours = false;
    std::optional<qint64> m_montant;
    std::optional<QString> m_erreur;
    std::optional<QString> m_remboursementId;
    std::optional<QString> m_signature;

    QStackedLayout* m_etapes = nullptr;
    AppTextField* m_champMontant = nullptr;
    AppTextField* m_champNotes = nullptr;
    AppTextField* m_champReference = nullptr;
    QCheckBox* m_caseInforme = nullptr;
    QList<std::pair<QString, PuceChoix*>> m_moyens;
    QLabel* m_recapitulatif = nullptr;
    QProgressBar* m_indicateur = nullptr;
    QLabel* m_texteErreur = nullptr;
    SecondaryButton* m_annuler = nullptr;
    SecondaryButton* m_retour = nullptr;
    PrimaryButton* m_suivant = nullptr;
};
