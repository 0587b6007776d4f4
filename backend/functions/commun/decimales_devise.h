#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "platform/values/valeur.h"

class ContexteFonction;

// The number of decimals of the shop's currency: boutiques/{b}.devise_code, then devises/{code}.decimales;
// 0 (the built-in XAF) when either is missing or out of range. lire gives a document's fields by path.
int decimalesDevise(const std::function<std::optional<Carte>(const QString& chemin)>& lire,
                    const QString& boutiqueId);
// The same, read inside a server function's transaction.
int decimalesDevise(ContexteFonction& contexte, const QString& boutiqueId);
