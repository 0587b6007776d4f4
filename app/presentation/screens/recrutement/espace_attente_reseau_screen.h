#pragma once

#include <QWidget>

class Conteneur;

// The waiting candidate's screen (/reseau/attente), without a title bar: the waiting message and
// "Se déconnecter" ("boutonDeconnexion"), which signs out through the authentication client directly.
class EspaceAttenteReseauScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EspaceAttenteReseauScreen)

public:
    explicit EspaceAttenteReseauScreen(Conteneur& conteneur, QWidget* parent = nullptr);
};
