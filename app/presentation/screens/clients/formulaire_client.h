#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

// The frame of a client's account form on the screen's background: the bar (titre), then a column 320 to
// 420 wide in the middle of the screen, returned.
QVBoxLayout* colonneFormulaire(const QString& titre, QWidget* ecran);
