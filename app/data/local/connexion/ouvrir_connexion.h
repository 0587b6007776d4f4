#pragma once

#include "platform/sqlite/travailleur_sqlite.h"

// The opening of the cache file talvo_cache.sqlite in the documents folder. Nothing is asked of the
// platform, and nothing opened, until the returned function runs (at the first statement).
TravailleurSqlite::Ouverture ouvrirConnexion();
