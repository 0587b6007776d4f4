#pragma once

#include "platform/state/vue_observatrice.h"

// The root view: titled "TALVO", in the application's theme, it shows the router's current screen with
// the cookie banner and the session-error banner above it. Keeps the session guard alive.
class MyApp final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyApp)

public:
    explicit MyApp(Conteneur& conteneur, QWidget* parent = nullptr);
};
