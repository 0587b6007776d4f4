#pragma once

#include "platform/state/vue_observatrice.h"

class BoutonCloche;

// The bell of the shop headers ("boutonNotifications", badge "badgeNotifications"): hidden without an
// active shop or a notification state; a click opens "/notifications".
class ClocheNotificationsWidget final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClocheNotificationsWidget)

public:
    explicit ClocheNotificationsWidget(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void construire(Lecteur& l);

    BoutonCloche* m_cloche = nullptr;
};
