#pragma once

#include <QString>

class QPushButton;
class QWidget;

// A flat text button drawn in the error red (the sign-out and delete links).
QPushButton* boutonTexteRouge(const QString& nom, const QString& texte, QWidget* parent);
