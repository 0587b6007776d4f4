#pragma once

#include <QString>

class ContexteFonction;

// A referral code of 6 characters from A-Z and 2-9 without 0, O, 1 and I, drawn from a secure source,
// held by no network actor and no shop (drawn again on a collision).
QString tirerCodeParrainUnique(ContexteFonction& contexte);
