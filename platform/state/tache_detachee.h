#pragma once

#include <exception>
#include <functional>

#include <QCoroTask>

class QObject;

// Starts a task that nobody awaits. What escapes it is logged as a warning, then given to signaler when
// one is given and the context object (if any) still exists. The task itself runs to its end either way:
// it must check its own QPointer after each co_await.
void lancerDetache(QCoro::Task<> tache,
                   const QObject* contexte = nullptr,
                   std::function<void(std::exception_ptr)> signaler = {});
// The detached tasks that have not ended yet (a test waits for them before tearing down what they use).
int tachesDetacheesEnCours();
