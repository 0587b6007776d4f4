#pragma once

#include <QDateTime>

#include "app/data/models/app_objectif.h"

// The shop's objectives, boutiques/{boutiqueId}/objectifs, and their follow-up.
class ObjectifRepository final
{
public:
    // The progress toward `objectif` of `realise` over debut..fin at `maintenant`: the pace of the whole
    // days elapsed (the current one included) carried over the period's days; no projection before the
    // period's eve. "atteint" only when the projection equals the target exactly.
    static AppProgressionObjectif calculerProgression(const QDateTime& debut,
                                                      const QDateTime& fin,
                                                      Nombre objectif,
                                                      Nombre realise,
                                                      const QDateTime& maintenant);
};
