#pragma once

#include <QSet>
#include <QString>

#include "platform/values/valeur.h"

// Whether every field that differs between the two maps (present in one only, or of another value) is
// one of the allowed.
bool changementsParmi(const Carte& avant, const Carte& apres, const QSet<QString>& permis);
