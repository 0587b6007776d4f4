/*
 * Turns a loosely typed value into a welcome-video setting. The identifier is trimmed here but its
 * validity is judged only in affichable(), so a malformed one is still stored.
 */
#include "app/core/models/video_preselectionne.h"

#include "app/core/utils/texte/youtube_utils.h"
#include "platform/values/valeur.h"

VideoPreselectionne VideoPreselectionne::depuisDonnee(const Valeur& donnee)
{
    if (!donnee.estCarte())
        return {};
    VideoPreselectionne video;
    video.videoId = donnee[QStringLiteral("video_id")].versTexte().trimmed();
    video.texte = donnee[QStringLiteral("texte")].versTexte();
    video.actif = donnee[QStringLiteral("actif")].versBooleen(false);
    return video;
}

bool VideoPreselectionne::affichable() const
{
    return actif && estIdYoutubeValide(videoId);
}
