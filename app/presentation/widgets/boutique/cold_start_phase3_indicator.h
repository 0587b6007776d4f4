#pragma once

#include "platform/state/vue_observatrice.h"

// During the warm-up's history phase only: a small busy indicator and "Synchronisation des données
// historiques en cours..." ("texteHistorique"); hidden otherwise.
class ColdStartPhase3Indicator final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColdStartPhase3Indicator)

public:
    explicit ColdStartPhase3Indicator(Conteneur& conteneur, QWidget* parent = nullptr);
};
