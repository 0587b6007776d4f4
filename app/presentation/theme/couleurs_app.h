#pragma once

#include <QColor>

// The colours that carry a role in the theme and in the UI kit's controls.
namespace CouleursApp
{

inline constexpr QRgb primaire = 0xFF1E3A8A;     // primary, app bar, focused field border
inline constexpr QRgb secondaire = 0xFF2563EB;   // secondary, outlined button
inline constexpr QRgb erreur = 0xFFDC2626;       // error, field in error
inline constexpr QRgb succes = 0xFF16A34A;       // success, validated or paid state
inline constexpr QRgb fond = 0xFFF3F4F6;         // page background, resting field border, disabled fill
inline constexpr QRgb surface = 0xFFFFFFFF;      // surface, field fill, app bar text
inline constexpr QRgb texte = 0xFF111827;        // text of the named styles
inline constexpr QRgb accent = 0xFFF2B705;       // accent button
inline constexpr QRgb texteEstompe = 0xFF9CA3AF; // placeholders

// "#rrggbb" of a colour, for style sheets.
QString nomCss(QRgb couleur);

} // namespace CouleursApp
