#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "platform/state/vue_observatrice.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// The super-administrator's on-site mode switch of one shop; empty and hidden for any other account. The
// first read starts after its first frame ("lectureSurPlace" meanwhile); then "interrupteurSurPlace" with
// its subtitle ("sousTitreSurPlace"), disabled while saving; under it the error ("erreurSurPlace") and,
// when no state is known and no read runs, "Réessayer" ("reessayerSurPlace"). Switching off asks first.
class InterrupteurSurPlaceBoutique final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InterrupteurSurPlaceBoutique)

public:
    InterrupteurSurPlaceBoutique(Conteneur& conteneur, QString boutiqueId, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* evenement) override;

private:
    QCoro::Task<> _lireEtat();
    QCoro::Task<> _changer(bool actif);
    QCoro::Task<bool> _confirmerDesactivation();
    void afficher();

    QString m_boutiqueId;
    bool m_supraAdmin = false;
    std::optional<bool> m_etat;
    bool m_lecture = false;
    bool m_enregistrement = false;
    std::optional<QString> m_erreur;
    bool m_premiereLectureFaite = false;

    QWidget* m_lectureEnCours = nullptr;
    QCheckBox* m_interrupteur = nullptr;
    QLabel* m_sousTitre = nullptr;
    QLabel* m_messageErreur = nullptr;
    QPushButton* m_reessayer = nullptr;
};
