#pragma once

#include <optional>

#include <QString>
#include <QtGlobal>

// Document colour rules. Colours are opaque ARGB integers (0xFF1E3A8A).
inline constexpr quint32 couleurDocumentsDefautArgb = 0xFF1E3A8A;
inline constexpr quint32 couleurTexteSombreArgb = 0xFF111827;
inline constexpr quint32 couleurBlancArgb = 0xFFFFFFFF;
inline constexpr quint32 couleurFondGrisClairArgb = 0xFFF3F4F6;

// Whether the text is "#RRGGBB" with upper-case hexadecimal digits.
bool couleurDocumentsEstValide(const std::optional<QString>& couleur);
// The valid colour as opaque ARGB, else the default blue.
quint32 couleurDocumentsVersArgb(const std::optional<QString>& couleur);
// Trimmed, upper-cased, "#" put in front when missing; none when empty or not valid.
std::optional<QString> normaliserSaisieCouleur(const QString& saisie);
// WCAG 2.0 relative luminance; alpha ignored.
double luminanceRelative(quint32 argb);
double ratioContraste(quint32 a, quint32 b);
// White, or the dark text colour when it contrasts more with the background (a tie gives white).
quint32 couleurTexteSurCouleurArgb(quint32 fondArgb);
// The colour when it contrasts at least 3.0 with the light grey, else the dark text colour.
quint32 couleurAccentLisibleArgb(quint32 argb);
