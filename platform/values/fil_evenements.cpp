/*
 * Runs a Qt event loop in a thread of its own and stops it on request. The constructor returns
 * once the loop and a context object exist in that thread, and arreter posts the closing work to
 * that object and joins.
 */
#include "platform/values/fil_evenements.h"

#include <future>
#include <utility>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

FilEvenements::FilEvenements(const QString& nom)
{
    std::promise<void> pret;
    std::future<void> attente = pret.get_future();
    m_fil = std::thread([this, &pret, nom] {
        QThread::currentThread()->setObjectName(nom);
        QEventLoop boucle;
        QObject contexte;
        // Both pointers refer to locals of the thread's function, so they are valid only until it
        // ends. They are set before pret is signalled, so the constructor does not return with
        // them unset.
        m_boucle = &boucle;
        m_contexte = &contexte;
        pret.set_value();
        boucle.exec();
        // What the thread's objects left to delete later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    attente.wait();
}

void FilEvenements::arreter(std::function<void()> fin)
{
    // Makes a second call do nothing, as the thread is no longer joinable after the first.
    if (!m_fil.joinable())
        return;
    // Called from another thread, this is queued and runs inside the loop, so a stop requested
    // before exec() starts is not lost. fin runs in the loop's thread before quit(). The caller
    // must not be that thread, which cannot join itself.
    QMetaObject::invokeMethod(m_contexte, [this, fin = std::move(fin)] {
        if (fin)
            fin();
        m_boucle->quit();
    });
    m_fil.join();
}
