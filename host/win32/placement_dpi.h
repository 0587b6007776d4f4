#pragma once

// Where the main window opens on a monitor of the given DPI: the logical origin and size times
// DPI / 96, each product truncated toward zero. Pure: built natively too, for the Linux tests.
namespace hote_win32
{

struct Placement {
    int x = 0;
    int y = 0;
    int largeur = 0;
    int hauteur = 0;
    bool operator==(const Placement&) const = default;
};

Placement placementPourDpi(int x, int y, int largeur, int hauteur, unsigned dpi);

} // namespace hote_win32
