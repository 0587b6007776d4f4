#pragma once

#include <QByteArray>
#include <QString>

// The printer's bytes for a text: ISO-8859-1, one byte per character. Typographic apostrophes, the
// closing guillemet and the bullet become their plain forms; a character Latin-1 lacks becomes a
// plain look-alike ("€" → "EUR", long dash → "-", ...) or "?".
QByteArray texteEscPos(const QString& texte);
