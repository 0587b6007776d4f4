#pragma once

#include <QWidget>

#include "platform/state/flux.h"

class Conteneur;
class QFrame;
class QLabel;

// The preselected candidate's space (/reseau/preselectionne), "Mon espace" with the information bell
// and a sign-out icon ("boutonDeconnexion"): the candidates' welcome-video card, the welcome message
// when not blank ("messageAccueil", shown as stored), the heading and three entries pushed on top
// ("entreeInformations", "entreeCentreAide", "entreeExamen").
class EspaceCandidatPreselectionneScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EspaceCandidatPreselectionneScreen)

public:
    explicit EspaceCandidatPreselectionneScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void afficherMessage(const std::optional<QString>& message);

    QFrame* m_boiteMessage = nullptr;
    QLabel* m_message = nullptr;
    Abonnement m_abonnement;
};
