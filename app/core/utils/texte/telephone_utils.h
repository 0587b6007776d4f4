#pragma once

#include <optional>

#include <QSet>
#include <QString>

#include "platform/reference/telephone_normalise.h"

// Digits for a messaging link: as typed when the known code is one that keeps the 0, otherwise
// normaliserTelephone.
std::optional<QString> chiffresPourLien(const std::optional<QString>& texte,
                                        const QSet<QString>& indicatifsZeroConserve);
