#pragma once

#include <QString>

class Valeur;

// One welcome-video setting of config/parcours_dealer (`video_preselectionne` or `video_dealer`).
struct VideoPreselectionne {
    QString videoId;
    QString texte;
    bool actif = false;

    // A value that is not a map gives the empty, inactive setting; `actif` counts only when exactly true.
    static VideoPreselectionne depuisDonnee(const Valeur& donnee);

    // Active with a valid video identifier.
    bool affichable() const;

    friend bool operator==(const VideoPreselectionne&, const VideoPreselectionne&) = default;
};
