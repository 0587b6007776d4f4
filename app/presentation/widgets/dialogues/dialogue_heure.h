#pragma once

#include <functional>

class QTime;
class QWidget;

// A time-of-day picker ("dialogueHeure", its field "choixHeure") in the device's format, opened over
// parent on the initial time; "OK" gives the chosen hour and minute to choisie, "Annuler" nothing.
void choisirHeure(QWidget* parent, const QTime& initiale, std::function<void(const QTime&)> choisie);
