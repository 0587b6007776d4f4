#pragma once

// For tests only. QCoro 0.8's waitFor() drops an exception thrown by the awaited task and never returns;
// erreurDe() gives the exception (or none) so that QCoro::waitFor can wait for it.
//
//     QVERIFY_THROWS_EXCEPTION(ErreurX, relancer(QCoro::waitFor(erreurDe(tache()))));

#include <exception>
#include <optional>

#include <QCoroTask>

// (A Task<std::exception_ptr> cannot be made with QCoro 0.8: the exception is wrapped.)
struct ErreurCapturee {
    std::exception_ptr exception;
};

template <typename T> QCoro::Task<ErreurCapturee> erreurDe(QCoro::Task<T> tache)
{
    ErreurCapturee r;
    try {
        co_await std::move(tache);
    } catch (...) {
        r.exception = std::current_exception();
    }
    co_return r;
}

inline void relancer(const ErreurCapturee& e)
{
    if (e.exception) {
        std::rethrow_exception(e.exception);
    }
}

// Waits for the task and gives its result, rethrowing its exception here.
template <typename T> T attendre(QCoro::Task<T> tache)
{
    std::optional<T> valeur;
    auto garder = [](QCoro::Task<T> t, std::optional<T>* v) -> QCoro::Task<void> {
        *v = co_await std::move(t);
    };
    relancer(QCoro::waitFor(erreurDe(garder(std::move(tache), &valeur))));
    return std::move(*valeur);
}

inline void attendre(QCoro::Task<void> tache)
{
    relancer(QCoro::waitFor(erreurDe(std::move(tache))));
}
