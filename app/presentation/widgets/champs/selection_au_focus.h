#pragma once

class QLineEdit;

// The input's text is selected each time it takes the focus (by a click too), so that typing replaces a
// prefilled number instead of adding to it.
void selectionnerAuFocus(QLineEdit* saisie);
