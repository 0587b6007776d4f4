/*
 * Implements a wrapping row layout in which placer does both the measuring for heightForWidth and
 * the actual placing for setGeometry, so the two cannot disagree.
 */
#include "app/presentation/widgets/disposition/disposition_flux.h"

#include <QWidget>

DispositionFlux::DispositionFlux(QWidget* parent, int espacement)
    : QLayout(parent)
    , m_espacement(espacement)
{
    setContentsMargins(0, 0, 0, 0);
}

DispositionFlux::~DispositionFlux()
{
    // The layout owns its items; takeAt removes each one before deletion and ends the loop with
    // null once the list is empty.
    while (QLayoutItem* element = takeAt(0))
        delete element;
}

void DispositionFlux::addItem(QLayoutItem* item)
{
    m_elements.append(item);
}

QLayoutItem* DispositionFlux::takeAt(int index)
{
    if (index < 0 || index >= m_elements.size())
        return nullptr;
    return m_elements.takeAt(index);
}

// Wide enough for the largest single item, since the others can wrap below it.
QSize DispositionFlux::minimumSize() const
{
    QSize taille;
    for (const QLayoutItem* element : m_elements)
        taille = taille.expandedTo(element->minimumSize());
    const QMargins marges = contentsMargins();
    return taille + QSize(marges.left() + marges.right(), marges.top() + marges.bottom());
}

void DispositionFlux::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    placer(rect, true);
}

int DispositionFlux::placer(const QRect& rect, bool appliquer) const
{
    const QRect zone = rect.marginsRemoved(contentsMargins());
    int x = zone.x();
    int y = zone.y();
    int hauteurRangee = 0;
    for (QLayoutItem* element : m_elements) {
        if (element->widget() && element->widget()->isHidden())
            continue;
        const QSize taille = element->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1. In a width of 100 with spacing 8, items
        // 40 wide start at 0 and 48; the third would end at 136, so it wraps. The height test
        // keeps an oversized item on a row that is still empty.
        if (x + taille.width() > zone.right() + 1 && hauteurRangee > 0) {
            x = zone.x();
            y += hauteurRangee + m_espacement;
            hauteurRangee = 0;
        }
        if (appliquer)
            element->setGeometry(QRect(QPoint(x, y), taille));
        x += taille.width() + m_espacement;
        hauteurRangee = qMax(hauteurRangee, taille.height());
    }
    return y + hauteurRangee - rect.y() + contentsMargins().bottom();
}
