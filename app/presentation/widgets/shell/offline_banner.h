#pragma once

#include "platform/state/vue_observatrice.h"

// A dark full-width band "Hors ligne — les données affichées peuvent être obsolètes" ("texteHorsLigne"),
// shown only while the connectivity flag says offline.
class OfflineBanner final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfflineBanner)

public:
    explicit OfflineBanner(Conteneur& conteneur, QWidget* parent = nullptr);
};
