#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "platform/values/valeur.h"

// One document that the commit being judged writes: as stored before the commit (avant) and as the
// commit leaves it (apres); none when absent.
struct EcritureCommit {
    QString chemin;
    std::optional<Carte> avant;
    std::optional<Carte> apres;
};
using EcrituresCommit = QList<EcritureCommit>;
