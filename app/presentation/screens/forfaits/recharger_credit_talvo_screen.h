#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/presentation/widgets/champs/search_select_item.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class PuceChoix;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class SearchSelectField;
class PrimaryButton;

// The administrators' manual recharge of a shop's or a network actor's platform credit: the kind
// ("typeBoutique", "typeActeur"), the target ("cible"), "Montant" ("champMontant"), "Notes"
// ("champNotes"), the messages ("erreurRecharge", "succesRecharge") and "Recharger" ("recharger"). One
// operation key per recharge, kept after a failure for the same kind, target and amount. "— Accès
// restreint —" ("etatRecharge") for every profile but the administrators; a failed read of the lists
// shows "Erreur : " and "Réessayer" ("reessayer").
class RechargerCreditTalvoScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RechargerCreditTalvoScreen)

public:
    explicit RechargerCreditTalvoScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void construireFormulaire();
    QCoro::Task<> chargerListes();
    void montrerEtat(const QString& texte, bool reessayer);
    void choisirType(const QString& type);
    void actualiser();
    QCoro::Task<> recharger();

    QString m_type = QStringLiteral("boutique");
    std::optional<QString> m_cible;
    QList<SearchSelectItem> m_boutiques;
    QList<SearchSelectItem> m_acteurs;
    bool m_listesLues = false;
    bool m_lectureEnCours = false;
    bool m_envoi = false;
    std::optional<QString> m_erreur;
    std::optional<QString> m_succes;
    std::optional<QString> m_cle;
    std::optional<QString> m_signature;

    QStackedLayout* m_pages = nullptr;
    QLabel* m_etat = nullptr;
    QPushButton* m_reessayer = nullptr;
    PuceChoix* m_typeBoutique = nullptr;
    PuceChoix* m_typeActeur = nullptr;
    SearchSelectField* m_champCible = nullptr;
    AppTextField* m_montant = nullptr;
    AppTextField* m_notes = nullptr;
    QLabel* m_messageErreur = nullptr;
    QLabel* m_messageSucces = nullptr;
    PrimaryButton* m_bouton = nullptr;
    QProgressBar* m_indicateur = nullptr;
};
