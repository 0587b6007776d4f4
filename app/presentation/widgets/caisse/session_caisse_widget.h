#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/data/models/caisse/app_session_caisse.h"
#include "platform/state/vue_observatrice.h"

class BoutonApp;
class QLabel;
class QProgressBar;

// The dashboard's cash-session panel ("sessionCaisseWidget"): the signed-in user opens and closes his own
// session. Hidden without shop, user or ouvrir_cloturer_session, until config_caisse is known, and in
// the "libre" mode.
class SessionCaisseWidget final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionCaisseWidget)

public:
    explicit SessionCaisseWidget(Conteneur& conteneur, QWidget* parent = nullptr);

    bool occupe() const { return m_occupe; }

private:
    void construire(Lecteur& l);
    void afficherBouton();
    QCoro::Task<> ouvrir(QString boutiqueId, QString uid, std::optional<Nombre> fondDefaut);
    QCoro::Task<> cloturer(QString boutiqueId, AppSessionCaisse session, QString uid);
    bool peutVoirMontantAttendu() const;
    void signalerEchec(std::exception_ptr echec);

    QWidget* m_carte = nullptr;
    QLabel* m_icone = nullptr;
    QLabel* m_texte = nullptr;
    BoutonApp* m_bouton = nullptr;
    QProgressBar* m_indicateur = nullptr;
    bool m_occupe = false;
};
