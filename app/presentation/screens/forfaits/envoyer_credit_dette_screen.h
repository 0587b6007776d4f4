#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/forfaits/app_dette_credit_talvo.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class PuceChoix;
class QLabel;
class QStackedLayout;
class SearchSelectField;

// "Envoyer en dette": the super-administrator hands platform credit to an active dealer ("acteur"),
// "Nombre de Crédit Talvo" ("champCredits"), "Montant à rembourser (FCFA)" ("champMontant"), the reason
// ("motifOffreLancement", "motifAutre"), the notes ("champNotes") in a closed section, the messages
// ("erreurEnvoi", "succesEnvoi") and "Envoyer en dette" ("envoyerEnDette"), which asks for confirmation
// first. One debt id per debt: kept, after a failure or a cancelled confirmation, for the same debtor,
// credits, amount, reason and notes. "— Accès restreint —" ("etatEnvoi") for every profile but the
// super-administrator.
class EnvoyerCreditDetteScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EnvoyerCreditDetteScreen)

public:
    explicit EnvoyerCreditDetteScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void construireFormulaire();
    QCoro::Task<> chargerDebiteurs();
    void montrerEtat(const QString& texte);
    void choisirMotif(const QString& motif);
    void actualiser();
    QCoro::Task<> envoyer();

    QList<AppActeurDebiteur> m_debiteurs;
    std::optional<QString> m_debiteur;
    QString m_motif = QStringLiteral("offre_lancement");
    bool m_chargementLance = false;
    bool m_charge = false;
    std::optional<QString> m_erreur;
    std::optional<QString> m_succes;
    std::optional<QString> m_detteId;
    std::optional<QString> m_signature;

    QStackedLayout* m_pages = nullptr;
    QLabel* m_etat = nullptr;
    SearchSelectField* m_champDebiteur = nullptr;
    AppTextField* m_credits = nullptr;
    AppTextField* m_montant = nullptr;
    AppTextField* m_notes = nullptr;
    PuceChoix* m_motifOffre = nullptr;
    PuceChoix* m_motifAutre = nullptr;
    QLabel* m_messageErreur = nullptr;
    QLabel* m_messageSucces = nullptr;
};
