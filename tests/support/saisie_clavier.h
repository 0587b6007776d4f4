#pragma once

#include <QString>

class QWidget;

// Types the text into the widget key by key, accented letters included (QTest::keyClicks takes only
// ASCII).
void saisirTexte(QWidget* widget, const QString& texte);
