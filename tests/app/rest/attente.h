/*
 * Lets synchronous test code run a QCoro task and get its value, or its exception, as from an
 * ordinary call. The wrapper coroutine writes the exception into a local of attendre, which stays
 * alive because waitFor blocks until the wrapper has ended.
 */
#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// QCoro::waitFor never returns when the task throws: the failure is carried out of the task here.
template <typename T> T attendre(QCoro::Task<T> tache)
{
    std::exception_ptr erreur;
    auto enveloppe = [](QCoro::Task<T> t, std::exception_ptr& e) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        co_return std::nullopt;
    };
    std::optional<T> resultat = QCoro::waitFor(enveloppe(std::move(tache), erreur));
    if (erreur)
        std::rethrow_exception(erreur);
    // Dereferencing is valid here because an empty optional is returned only after erreur has been
    // set, and that case has just been rethrown.
    return std::move(*resultat);
}

inline void attendre(QCoro::Task<void> tache)
{
    std::exception_ptr erreur;
    auto enveloppe = [](QCoro::Task<void> t, std::exception_ptr& e) -> QCoro::Task<bool> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        co_return true;
    };
    QCoro::waitFor(enveloppe(std::move(tache), erreur));
    if (erreur)
        std::rethrow_exception(erreur);
}
