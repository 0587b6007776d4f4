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
        // A window's first update paints it and its children and puts the frame on screen; a window
        // covered by its children gets no paint event of its own.
        if (!m_vu && evenement->type() == QEvent::UpdateRequest && objet->isWidgetType() &&
            static_cast<QWidget*>(objet)->isWindow()) {
            m_vu = true;
            QMetaObject::invokeMethod(this, &Guetteur::signaler, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void signaler()
    {
        std::fputs("peint\n", stdout);
        std::fflush(stdout);
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }

    bool m_vu = false;
};

} // namespace

void signalerPremierePeinture()
{
    QCoreApplication::instance()->installEventFilter(new Guetteur(QCoreApplication::instance()));
}
