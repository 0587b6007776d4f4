#pragma once

#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "app/domain/notification/modele_notifications.h"
#include "platform/state/vue_observatrice.h"

template <typename T> class ModeleListe;
class QLabel;
class QPushButton;
class VueListeCartes;
struct LigneNotifications;

// The active shop's reminder lines and the notifications the user may see ("listeNotifications": the cards
// "rappel_reappro", "rappel_lots", "rappel_rdv", then "notification_<id>"), with "toutMarquerCommeLu" in
// the title bar. Other accounts: "— Accès restreint —" ("accesRestreint"). The three reminder counts are
// made again each time the screen opens.
class NotificationsScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationsScreen)

public:
    explicit NotificationsScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~NotificationsScreen() override;

private:
    void construire(Lecteur& l);
    void remplacerCorps(QWidget* corps);
    void actualiserBouton();
    void invaliderComptes();
    QWidget* carte(const LigneNotifications& ligne, QWidget* parent);
    void ouvrir(const LigneNotifications& ligne);
    QCoro::Task<> _toutMarquerCommeLu(QString boutiqueId, EtatNotifications etat);

    QLabel* m_titre = nullptr;
    QPushButton* m_toutMarquer = nullptr;
    ModeleListe<LigneNotifications>* m_modele = nullptr;
    QPointer<QWidget> m_corps;
    QPointer<VueListeCartes> m_liste;
    std::optional<QString> m_boutique;
    std::optional<EtatNotifications> m_etat;
    bool m_marquageEnCours = false;
};
