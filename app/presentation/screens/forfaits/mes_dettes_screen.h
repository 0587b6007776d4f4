#pragma once

#include <QPointer>

#include "platform/state/vue_observatrice.h"

class QVBoxLayout;

// "Mes dettes": the signed-in network actor's debts, newest first, undated last, one card each
// ("carteDette", accessible name the debt id) opening its detail; "Aucune dette." and "— Accès
// restreint —" in "etatMesDettes".
class MesDettesScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MesDettesScreen)

public:
    explicit MesDettesScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void construire(Lecteur& l);

    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneCorps = nullptr;
};
