#pragma once

#include <utility>

#include <QString>

#include "backend/store/ecriture.h"
#include "platform/values/valeur.h"

// The project the backend tests' stores and servers answer for (the backend's default) and the shop
// their documents belong to.
inline const QString projet = QStringLiteral("talvo-dev");
inline const QString boutique = QStringLiteral("boutiques/b1");

// A write that sets a document's fields.
inline Ecriture definir(const QString& chemin, Carte champs)
{
    Ecriture e;
    e.chemin = chemin;
    e.champs = std::move(champs);
    return e;
}
