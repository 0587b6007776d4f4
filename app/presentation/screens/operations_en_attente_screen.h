#pragma once

#include <QPointer>

#include "platform/state/vue_observatrice.h"

// The active shop's queued operations that wait, failed or met a conflict, of every user of the device:
// a busy indicator before the first result, "Aucune action en attente." ("aucuneAction"), or one
// LigneOperation per row ("listeOperations"). Opened on top of the current screen.
class OperationsEnAttenteScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OperationsEnAttenteScreen)

public:
    explicit OperationsEnAttenteScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void construire(Lecteur& l);

    QPointer<QWidget> m_corps;
};
