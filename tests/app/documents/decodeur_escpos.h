#pragma once

#include <QByteArray>
#include <QString>

// For tests only: an ESC/POS job in words, one printed line per line, so that a reference receipt can
// be read and a difference found: "[pos 258][droite]1 000 FCFA".
QString decoderEscPos(const QByteArray& octets);
