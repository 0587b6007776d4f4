#pragma once

#include <QObject>

#include "platform/state/abonnement.h"

class Conteneur;

// Tells the router to evaluate its redirect again: at every new state of the profile or of the
// authentication, loading states included. The signal comes from the event loop, once the container
// has settled (the redirect reads the providers that just changed). Its subscriptions end with it.
class ProfileRouterRefresh final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileRouterRefresh)

public:
    explicit ProfileRouterRefresh(Conteneur& conteneur, QObject* parent = nullptr);

signals:
    void change();

private:
    void signaler();

    bool m_planifie = false;
    Abonnement _authSub;
    Abonnement m_etatAuthentification;
};
