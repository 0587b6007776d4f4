/*
 * Scales in double so 120 DPI keeps its factor of 1.25; the casts then turn 12.5 into 12.
 */
#include "host/win32/placement_dpi.h"

namespace hote_win32
{

Placement placementPourDpi(int x, int y, int largeur, int hauteur, unsigned dpi)
{
    const double echelle = dpi / 96.0;
    return {static_cast<int>(x * echelle), static_cast<int>(y * echelle), static_cast<int>(largeur * echelle),
            static_cast<int>(hauteur * echelle)};
}

} // namespace hote_win32
