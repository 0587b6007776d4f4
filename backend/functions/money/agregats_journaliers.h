#pragma once

#include <utility>

#include <QDate>
#include <QList>
#include <QString>

#include "backend/store/ecriture.h"

// Adds each (field, amount) to the shop's daily aggregate boutiques/{b}/agregats_journaliers/{YYYY-MM-DD}
// of that day, creating it when missing: one write for the function's commit.
Ecriture ajouterAuxAgregats(const QString& boutiqueId,
                            const QDate& jour,
                            const QList<std::pair<QString, Valeur>>& montants);
