#pragma once

// Sharing one pending QCoro task between several awaiters.
//
// A QCoro::Task can be awaited once. TachePartagee<T> drives a task to its end and lets any number of
// coroutines await its result: each receives a copy of the value, or the same exception.
//
//     TachePartagee<Profil> lecture(lireProfil(uid));   // starts now
//     Profil a = co_await lecture.attendre();          // in one coroutine
//     Profil b = co_await lecture.attendre();          // in another one: same read, same result
//
// LecturesPartagees<K, T> keeps one pending read per key: a second caller for the same key while the
// first read runs shares it; once finished, the next call starts a new read.

#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QCoroTask>

template <typename T> class TachePartagee
{
public:
    TachePartagee() = default;
    explicit TachePartagee(QCoro::Task<T> tache)
        : m_etat(std::make_shared<Etat>())
    {
        conduire(std::move(tache), m_etat);
    }

    bool valide() const { return static_cast<bool>(m_etat); }
    bool terminee() const { return m_etat && m_etat->fini; }

    // The task's value (a copy for each awaiter), or its exception.
    QCoro::Task<T> attendre() const { return attendreEtat(m_etat); }

private:
    struct Etat {
        std::optional<T> valeur;
        std::exception_ptr erreur;
        bool fini = false;
        std::vector<std::coroutine_handle<>> attentes;
    };

    static QCoro::Task<> conduire(QCoro::Task<T> tache, std::shared_ptr<Etat> etat)
    {
        try {
            etat->valeur.emplace(co_await std::move(tache));
        } catch (...) {
            etat->erreur = std::current_exception();
        }
        etat->fini = true;
        auto attentes = std::exchange(etat->attentes, {});
        for (auto h : attentes) {
            h.resume();
        }
    }

    static QCoro::Task<T> attendreEtat(std::shared_ptr<Etat> etat)
    {
        struct Attente {
            std::shared_ptr<Etat> etat;
            bool await_ready() const noexcept { return etat->fini; }
            void await_suspend(std::coroutine_handle<> h) { etat->attentes.push_back(h); }
            void await_resume() const noexcept {}
        };
        Attente attente{etat}; // named: see Flux::premierDe
        co_await attente;
        if (etat->erreur) {
            std::rethrow_exception(etat->erreur);
        }
        // A copy: QCoro moves from an lvalue given to co_return, which would empty the value for the
        // awaiters after the first.
        co_return T(*etat->valeur);
    }

    std::shared_ptr<Etat> m_etat;
};

template <typename K, typename T> class LecturesPartagees
{
public:
    // The pending read for the key, or a new one started by lancer().
    QCoro::Task<T> lire(const K& cle, const std::function<QCoro::Task<T>()>& lancer)
    {
        auto it = m_enCours.find(cle);
        if (it == m_enCours.end() || it->second.terminee()) {
            it = m_enCours.insert_or_assign(cle, TachePartagee<T>(lancer())).first;
        }
        return it->second.attendre();
    }

    bool enCours(const K& cle) const
    {
        auto it = m_enCours.find(cle);
        return it != m_enCours.end() && !it->second.terminee();
    }

private:
    std::map<K, TachePartagee<T>> m_enCours;
};
