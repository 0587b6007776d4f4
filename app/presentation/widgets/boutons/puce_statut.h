#pragma once

#include <QPushButton>

// A rounded chip with an icon and a bold text in one colour, on a light tint of it; a tap emits
// clicked().
class PuceStatut final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PuceStatut)

public:
    PuceStatut(const QIcon& icone, QRgb couleur, QWidget* parent = nullptr);
};
