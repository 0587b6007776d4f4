/*
 * Catches FocusIn in an event filter and defers selectAll to the event loop instead of calling it
 * at once.
 */
#include "app/presentation/widgets/champs/selection_au_focus.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace
{

class FiltreSelectionAuFocus final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::FocusIn)
            if (auto* saisie = qobject_cast<QLineEdit*>(objet))
                QTimer::singleShot(0, saisie, &QLineEdit::selectAll); // after the click placed the cursor
        // Returning false lets the input handle the focus event itself as well.
        return false;
    }
};

} // namespace

void selectionnerAuFocus(QLineEdit* saisie)
{
    // The input is the filter's parent, so the filter is deleted with it.
    saisie->installEventFilter(new FiltreSelectionAuFocus(saisie));
}
