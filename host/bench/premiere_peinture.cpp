#include "host/bench/premiere_peinture.h"

#include <cstdio>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace
{

class Guetteur final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (!m_vu && evenement->type() == QEvent::Paint && objet->isWidgetType() &&
            static_cast<QWidget*>(objet)->isWindow()) {
            m_vu = true;
            std::fputs("peint\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_vu = false;
};

} // namespace

void signalerPremierePeinture()
{
    QCoreApplication::instance()->installEventFilter(new Guetteur(QCoreApplication::instance()));
}
