#pragma once

#include <QList>

#include "backend/store/index_composite.h"

// The composite indexes of the application's filtered and ordered lists, declared by every server
// that serves it (the embedded backend and talvo-serveur): each one lets a list of one shop's
// large collection read its page from one SQLite index and stop at its limit.
QList<IndexComposite> indexCompositesDeclares();
