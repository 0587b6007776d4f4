#pragma once

// TravailleurSqlite: one SQLite connection owned by a worker thread of its own. Statements are sent from
// the thread that made the worker (the UI thread) and answered there, one at a time, in the order sent.
// The connection is opened by the first statement; an opening that fails fails that statement and is
// tried again by the next one. After each statement that wrote, the tables it wrote are announced on
// the UI thread (tablesModifiees), which is what watched queries listen to.
//
// Ownership: the worker owns its thread and connection. The thread ends after the statements already
// sent, when fermer() is called or the worker is destroyed; answers still pending then are dropped.
//
// Lifetimes: the tasks here keep what they are given in their own frames (every parameter is taken by
// value) and resume their caller from the UI thread once the statement has run, long after the caller's
// full expression has ended. So a travail captures by value what it reads (never a reference to the
// caller's locals or temporaries), and a coroutine that awaits these tasks takes its own parameters by
// value too.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <QCoroTask>
#include <QSet>
#include <QString>

#include "platform/state/flux.h"

class ConnexionSqlite;

class TravailleurSqlite final
{
public:
    // Opens the connection (on the worker thread) and brings it to the state the statements expect.
    using Ouverture = std::function<ConnexionSqlite()>;
    using Travail = std::function<void(ConnexionSqlite&)>;
    // Called on the UI thread with the statement's error, or null when it succeeded.
    using Reponse = std::function<void(std::exception_ptr)>;

    explicit TravailleurSqlite(Ouverture ouverture);
    ~TravailleurSqlite();
    TravailleurSqlite(const TravailleurSqlite&) = delete;
    TravailleurSqlite& operator=(const TravailleurSqlite&) = delete;

    void soumettre(Travail travail, Reponse reponse);

    // The result of travail, run on the worker thread.
    template <typename T> QCoro::Task<T> executer(std::function<T(ConnexionSqlite&)> travail);

    // Runs corps now; the statements it sends (synchronously) run in one transaction, all or none: when
    // one fails, none is kept and every one of them, and the transaction, fails with that error.
    QCoro::Task<> transaction(std::function<void()> corps);

    // The tables written by each statement that wrote (table names as the schema spells them).
    Flux<QSet<QString>> tablesModifiees() const;

    // Ends the thread after the statements already sent and closes the connection; later statements
    // fail with ErreurSqlite.
    void fermer();

    // Expires when the worker is destroyed (for callbacks that keep a plain pointer to it).
    std::weak_ptr<void> jeton() const { return m_jeton; }

private:
    struct Interne;

    // travail is moved into the frame, then into the statement sent to the worker thread.
    QCoro::Task<> attendre(Travail travail);

    std::unique_ptr<Interne> m_interne;
    std::shared_ptr<int> m_jeton = std::make_shared<int>(0);
};

template <typename T> QCoro::Task<T> TravailleurSqlite::executer(std::function<T(ConnexionSqlite&)> travail)
{
    if constexpr (std::is_void_v<T>) {
        QCoro::Task<> tache = attendre(std::move(travail));
        co_await tache;
    } else {
        auto resultat = std::make_shared<std::optional<T>>();
        Travail remplir = [travail = std::move(travail), resultat](ConnexionSqlite& c) {
            resultat->emplace(travail(c));
        };
        QCoro::Task<> tache = attendre(std::move(remplir));
        co_await tache;
        co_return std::move(**resultat);
    }
}
