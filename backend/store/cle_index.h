#pragma once

#include <QByteArray>
#include <QString>

class Valeur;

// Keys of the query index: byte strings whose byte order (memcmp, SQLite's order of BLOBs) is the
// order of comparerValeurs, equal exactly when comparerValeurs gives 0. A key starts with its value's
// type class; numbers (integers and doubles alike) are sign, exponent and 64-bit mantissa, so 3 and
// 3.0 share one key; timestamps are fixed-width seconds and nanoseconds; strings are their UTF-8
// bytes; references are their path segments; lists and maps are their elements' keys in order.
QByteArray cleIndex(const Valeur& v);

// The key of a document path in the order of document names (segment by segment).
QByteArray cleNom(QStringView chemin);

// Bounds of a type class: the keys of class c are those k with debutClasse(c) <= k < finClasse(c).
// For numbers, debutClasse leaves NaN out (NaN sorts before every number).
QByteArray debutClasse(const Valeur& v);
QByteArray finClasse(const Valeur& v);
