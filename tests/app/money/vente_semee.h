#pragma once

#include <QDateTime>

#include "platform/values/valeur.h"

// The i-th validated sale of a benchmark's shop: two goods lines over the articles "a0"… of the shop
// (one in fifty sold below cost), two collaborators, a global discount on one sale in ten.
Carte venteSemee(int i, const QDateTime& date, int nombreArticles);
