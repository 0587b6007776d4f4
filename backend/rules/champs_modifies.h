#pragma once

#include <optional>

#include <QSet>
#include <QString>

#include "platform/values/valeur.h"

// Whether every field that differs between the two maps (present in one only, or of another value) is
// one of the allowed.
bool changementsParmi(const Carte& avant, const Carte& apres, const QSet<QString>& permis);

// Whether the field is absent from both or equal in both (an absent document holds no field).
bool inchange(const std::optional<Carte>& avant, const std::optional<Carte>& apres, const QString& nom);
