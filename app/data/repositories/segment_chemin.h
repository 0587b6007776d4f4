#pragma once

#include <QString>

// A collection name or document id taken from outside (a queued payload, a caller) must be one path
// segment: not empty, without "/", neither "." nor "..". Throws ErreurValeur naming the field otherwise.
void exigerSegmentChemin(const QString& valeur, const QString& champ);
