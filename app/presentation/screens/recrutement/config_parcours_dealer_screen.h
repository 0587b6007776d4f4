#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "platform/state/flux.h"

class Conteneur;
class QLabel;
class QPlainTextEdit;

// The recruitment path settings (/admin/parcours-dealer): the preselected candidates' welcome message
// ("champMessage", saved by "enregistrerMessage") and the two welcome-video sections, whose controls are
// named after their field ("video_preselectionne_adresse", "video_dealer_enregistrer", ...).
class ConfigParcoursDealerScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfigParcoursDealerScreen)

public:
    explicit ConfigParcoursDealerScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    static QCoro::Task<> _enregistrer(QPointer<ConfigParcoursDealerScreen> ecran);

    QPointer<Conteneur> m_conteneur;
    QPlainTextEdit* m_message = nullptr;
    QLabel* m_succes = nullptr;
    bool m_rempli = false;
    Abonnement m_abonnement;
};
