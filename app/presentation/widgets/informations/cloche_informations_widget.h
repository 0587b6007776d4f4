#pragma once

#include "platform/state/vue_observatrice.h"

class BoutonCloche;

// The information bell of the headers ("boutonInformations", badge "badgeInformations"): hidden without
// a profile or an audience; counts the active announcements and updates published since the space was
// last opened; a click opens "/reseau/informations" for network accounts, else "/informations".
class ClocheInformationsWidget final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClocheInformationsWidget)

public:
    explicit ClocheInformationsWidget(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void construire(Lecteur& l);

    BoutonCloche* m_cloche = nullptr;
    bool m_reseau = false;
};
