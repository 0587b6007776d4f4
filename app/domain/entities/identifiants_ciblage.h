#pragma once

#include <QString>

// An id as the targeting shows it when space is short: at most 6 characters, else its first 6 and "…".
QString identifiantRaccourci(const QString& id);
// A targeted value whose document is gone: "introuvable (" + the shortened id + ")".
QString libelleIntrouvable(const QString& id);
