#pragma once

#include <QString>

// The dealer-contract version a network actor must have accepted to enter the network space; the
// backend accepts only this one.
QString versionContratDealerActuelle();
