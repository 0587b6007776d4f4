#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class Routeur;

// The application's router: its route table, starting at /login, with the redirect by account and
// profile state, evaluated again at every change of the authentication or of the profile. Watches
// nothing, so it is never rebuilt; it lives as long as the container.
extern const Provider<std::shared_ptr<Routeur>> appRouterProvider;
