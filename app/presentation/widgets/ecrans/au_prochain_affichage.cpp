/*
 * Installs on a widget an event filter, owned by that widget, that holds an action and runs it at
 * the first Show event.
 */
#include "app/presentation/widgets/ecrans/au_prochain_affichage.h"

#include <QEvent>
#include <QWidget>

namespace
{
class FiltreAffichage final : public QObject
{
public:
    FiltreAffichage(QWidget* ecran, std::function<void()> action)
        : QObject(ecran)
        , m_action(std::move(action))
    {
        ecran->installEventFilter(this);
    }

    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::Show && objet == parent()) {
            // The filter is removed and the action moved out before the call, so a Show event
            // caused by the action can't run it again.
            objet->removeEventFilter(this);
            const std::function<void()> action = std::move(m_action);
            deleteLater();
            action();
        }
        return false;
    }

private:
    std::function<void()> m_action;
};
} // namespace

void auProchainAffichage(QWidget* ecran, std::function<void()> action)
{
    new FiltreAffichage(ecran, std::move(action));
}
