#pragma once

#include <QPushButton>

// A selectable rounded chip: dark blue outline when not selected, filled when selected. Its selected
// look is set by its owner (setChecked); a tap only emits clicked().
class PuceChoix final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PuceChoix)

public:
    PuceChoix(const QString& texte, const QString& nom, QWidget* parent = nullptr);
};
