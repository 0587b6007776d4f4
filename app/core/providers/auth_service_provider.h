#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class AuthService;

// The AuthService over the application's authentication client.
extern const Provider<std::shared_ptr<AuthService>> authServiceProvider;
