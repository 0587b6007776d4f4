/*
 * A release counts only if its position still lies within the card, so dragging out before letting
 * go cancels the click; the hand cursor appears only when an action was given.
 */
#include "app/presentation/widgets/boutons/carte_cliquable.h"

#include <QMouseEvent>

CarteCliquable::CarteCliquable(std::function<void()> action, QWidget* parent)
    : QFrame(parent)
    , m_action(std::move(action))
{
    setAttribute(Qt::WA_StyledBackground);
    if (m_action)
        setCursor(Qt::PointingHandCursor);
}

void CarteCliquable::mouseReleaseEvent(QMouseEvent* evenement)
{
    QFrame::mouseReleaseEvent(evenement);
    if (evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint()) && m_action)
        m_action();
}
