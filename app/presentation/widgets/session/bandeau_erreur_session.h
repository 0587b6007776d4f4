#pragma once

#include "platform/state/vue_observatrice.h"

class QLabel;

// The session-reset error as a red band at the bottom of the window, over the screen: the text in
// white ("texteErreurSession") and a close button ("fermerErreurSession", tooltip "Fermer") that clears
// the error. Hidden while there is no error; it never disappears by itself.
class BandeauErreurSession final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BandeauErreurSession)

public:
    explicit BandeauErreurSession(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    QLabel* m_texte = nullptr;
};
