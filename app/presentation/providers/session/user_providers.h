/*
 * Declares the session's user providers; callers include the concrete headers to use the objects.
 */
#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class CurrentUserService;
class UserRepository;

extern const Provider<std::shared_ptr<UserRepository>> userRepositoryProvider;
extern const Provider<std::shared_ptr<CurrentUserService>> currentUserServiceProvider;
