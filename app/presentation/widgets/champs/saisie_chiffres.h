#pragma once

class QLineEdit;

// The input takes digits only, at most longueurMax of them, and asks for a numeric keyboard.
void limiterAuxChiffres(QLineEdit* saisie, int longueurMax);
