#pragma once

#include <functional>

#include <QFrame>

// A card that runs its action, when it has one, on a left click released inside it; its style sheet
// background is drawn.
class CarteCliquable final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CarteCliquable)

public:
    CarteCliquable(std::function<void()> action, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* evenement) override;

private:
    std::function<void()> m_action;
};
