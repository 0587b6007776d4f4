#pragma once

// FilEvenements: a thread of its own with a Qt event loop, joined when it stops. Once arreter()
// returns, nothing of the thread runs any more: QThread::wait() returns before the thread's own
// cleanup (its thread-local objects, Qt's thread data, the C library's), which then ran alongside
// the program's exit and corrupted the heap.
//
//     FilEvenements fil(QStringLiteral("talvo-sqlite"));
//     QMetaObject::invokeMethod(fil.contexte(), [] { /* on the thread */ });
//     fil.arreter([] { /* last, on the thread */ });

#include <functional>
#include <thread>

#include <QString>

class QEventLoop;
class QObject;

class FilEvenements final
{
public:
    // Returns once contexte() takes calls.
    explicit FilEvenements(const QString& nom);
    ~FilEvenements() { arreter(); }
    FilEvenements(const FilEvenements&) = delete;
    FilEvenements& operator=(const FilEvenements&) = delete;

    // Lives on the thread: calls queued on it run there, in the order queued.
    QObject* contexte() const { return m_contexte; }
    // Runs the calls queued before, then fin, on the thread; ends its loop and joins it. Only the
    // first call does anything.
    void arreter(std::function<void()> fin = {});

private:
    QObject* m_contexte = nullptr;  // on the thread's stack
    QEventLoop* m_boucle = nullptr; // on the thread's stack
    std::thread m_fil;
};
