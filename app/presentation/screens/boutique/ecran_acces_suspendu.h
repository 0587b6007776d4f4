#pragma once

#include <QPointer>
#include <QWidget>

class Conteneur;

// Shown by the active-shop gate when every shop of the profile refused its reading: a lock, the text
// ("texteAccesSuspendu") for one shop or for several, and the red "Se déconnecter" ("boutonDeconnexion").
class EcranAccesSuspendu final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EcranAccesSuspendu)

public:
    EcranAccesSuspendu(Conteneur& conteneur, int nombreRefusees, QWidget* parent = nullptr);

    static QString texte(int nombreRefusees);

private:
    QPointer<Conteneur> m_conteneur;
};
