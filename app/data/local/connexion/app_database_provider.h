#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class AppDatabase;

// The cache database: made at its first read over the documents folder's file (which opens only at
// the first statement), watches nothing, never rebuilt nor released while the container lives, and
// closed when the container disposes of it. Its lireUidCourant is set by the session.
extern const Provider<std::shared_ptr<AppDatabase>> appDatabaseProvider;
