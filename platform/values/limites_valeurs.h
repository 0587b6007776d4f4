#pragma once

#include <QtGlobal>

// Limits of the document database on what a document holds.
// Maps and arrays nest at most this deep: a map or array field is level 1, a map inside it level 2.
inline constexpr int profondeurMaxValeur = 20;
// A field name, and a field path, is at most this many bytes of UTF-8.
inline constexpr qsizetype tailleMaxNomChamp = 1500;
