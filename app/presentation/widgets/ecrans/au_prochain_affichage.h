#pragma once

#include <functional>

class QWidget;

// Runs `action` once, the next time `ecran` is shown (a screen back on top after the one pushed over it
// is closed). Nothing runs when `ecran` is destroyed first.
void auProchainAffichage(QWidget* ecran, std::function<void()> action);
