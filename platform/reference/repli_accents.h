#pragma once

#include <QString>

// Lower-cases the text, then replaces each accented letter of the fold table by its base letter;
// "ý" and "ÿ" are folded only when asked. Shared by the two search normalisations.
QString replierAccents(const QString& texte, bool replierY);
