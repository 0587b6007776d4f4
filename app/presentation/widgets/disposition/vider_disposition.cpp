/*
 * Empties a layout by taking item 0 until none is left, and recurses into nested layouts.
 */
#include "app/presentation/widgets/disposition/vider_disposition.h"

#include <QLayout>
#include <QWidget>

void viderDisposition(QLayout* disposition)
{
    while (QLayoutItem* element = disposition->takeAt(0)) {
        if (QWidget* w = element->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* imbriquee = element->layout()) {
            viderDisposition(imbriquee);
        }
        // A nested layout is its own item, so this deletes it once emptied.
        delete element;
    }
}
