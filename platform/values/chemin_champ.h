#pragma once

#include <QString>
#include <QStringList>

// Field paths: map levels joined with ".", a segment that is not a simple name between backquotes
// (`lot-42`) with "\`" and "\\" escaped inside.
QStringList decouperCheminChamp(QStringView chemin); // throws ErreurValeur when malformed
QString joindreCheminChamp(const QStringList& segments);
bool estNomChampSimple(QStringView segment);
