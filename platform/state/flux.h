#pragma once

// Flux<T>: a cold stream. Nothing runs until ecouter(): listening starts the source (a listener, a watched
// query, a signal), and the returned Abonnement stops it when destroyed. A source delivers values, then at
// most one error or one end; nothing is delivered after that, nor after the Abonnement has been stopped
// (ecouter guarantees it, whatever the source does). A source may also deliver passing errors between its
// values: one value that could not be given, the stream going on; a listener without a callback for them
// skips them.
//
//     Flux<int> f = emetteur.flux().map([](int v) { return v * 2; });
//     Abonnement a = f.ecouter([](const int& v) { ... }, [](std::exception_ptr e) { ... });
//     int premier = co_await f.premier();
//
// Emetteur<T> (below) is a hot source that many listeners share; it is how a class publishes a Flux.

#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <QCoroTask>

#include "platform/state/abonnement.h"
#include "platform/values/erreur.h"

// A stream that ended before giving the value that was awaited.
class ErreurFluxTermine : public Erreur
{
public:
    using Erreur::Erreur;
};

template <typename T> class Flux
{
public:
    using Type = T;

    // What a source delivers to. Every member may be empty.
    struct Observateur {
        std::function<void(const T&)> valeur;
        std::function<void(std::exception_ptr)> erreur;
        std::function<void()> fin;
        std::function<void(std::exception_ptr)> erreurPassagere;
    };
    using Source = std::function<Abonnement(Observateur)>;

    Flux()
        : m_source([](Observateur) { return Abonnement(); })
    {
    }
    explicit Flux(Source source)
        : m_source(std::move(source))
    {
    }

    // Starts the source. The callbacks are called on the thread that delivers (the UI thread here).
    Abonnement ecouter(std::function<void(const T&)> surValeur,
                       std::function<void(std::exception_ptr)> surErreur = {},
                       std::function<void()> surFin = {},
                       std::function<void(std::exception_ptr)> surErreurPassagere = {}) const
    {
        auto ouvert = std::make_shared<bool>(true);
        Observateur o;
        o.valeur = [ouvert, f = std::move(surValeur)](const T& v) {
            if (*ouvert && f) {
                f(v);
            }
        };
        o.erreurPassagere = [ouvert, f = std::move(surErreurPassagere)](std::exception_ptr e) {
            if (*ouvert && f) {
                f(e);
            }
        };
        o.erreur = [ouvert, f = std::move(surErreur)](std::exception_ptr e) {
            if (*ouvert) {
                *ouvert = false;
                if (f) {
                    f(e);
                }
            }
        };
        o.fin = [ouvert, f = std::move(surFin)]() {
            if (*ouvert) {
                *ouvert = false;
                if (f) {
                    f();
                }
            }
        };
        auto arretSource = std::make_shared<Abonnement>(m_source(std::move(o)));
        return Abonnement([ouvert, arretSource]() {
            *ouvert = false;
            arretSource->annuler();
        });
    }

    // The first value; throws the stream's error, or ErreurFluxTermine when it ends without a value.
    QCoro::Task<T> premier() const { return premierDe(*this); }

    template <typename F> auto map(F f) const -> Flux<std::invoke_result_t<F, const T&>>
    {
        using R = std::invoke_result_t<F, const T&>;
        Flux source = *this;
        return Flux<R>([source, f](typename Flux<R>::Observateur o) {
            return source.ecouter([o, f](const T& v) { o.valeur(f(v)); }, o.erreur, o.fin, o.erreurPassagere);
        });
    }

    template <typename P> Flux filtrer(P garder) const
    {
        Flux source = *this;
        return Flux([source, garder](Observateur o) {
            return source.ecouter(
                [o, garder](const T& v) {
                    if (garder(v)) {
                        o.valeur(v);
                    }
                },
                o.erreur, o.fin, o.erreurPassagere);
        });
    }

    // Only the values that differ from the previous one.
    Flux distincts() const
    {
        Flux source = *this;
        return Flux([source](Observateur o) {
            auto dernier = std::make_shared<std::optional<T>>();
            return source.ecouter(
                [o, dernier](const T& v) {
                    if (!*dernier || !(**dernier == v)) {
                        *dernier = v;
                        o.valeur(v);
                    }
                },
                o.erreur, o.fin, o.erreurPassagere);
        });
    }

    // For each value, listens to the stream f(value) instead of the previous one (switch map). Ends when
    // this stream and the current inner stream have ended.
    template <typename F> auto basculer(F f) const -> std::invoke_result_t<F, const T&>
    {
        using FR = std::invoke_result_t<F, const T&>;
        using R = typename FR::Type;
        Flux source = *this;
        return FR([source, f](typename Flux<R>::Observateur o) {
            struct Etat {
                Abonnement interieur;
                bool interieurFini = true;
                bool exterieurFini = false;
            };
            auto etat = std::make_shared<Etat>();
            std::weak_ptr<Etat> faible = etat;
            auto finSiTout = [faible, o]() {
                auto e = faible.lock();
                if (e && e->interieurFini && e->exterieurFini) {
                    o.fin();
                }
            };
            Abonnement exterieur = source.ecouter(
                [faible, o, f, finSiTout](const T& v) {
                    auto e = faible.lock();
                    if (!e) {
                        return;
                    }
                    e->interieur.annuler();
                    e->interieurFini = false;
                    e->interieur = f(v).ecouter(
                        o.valeur, o.erreur,
                        [faible, finSiTout]() {
                            if (auto e2 = faible.lock()) {
                                e2->interieurFini = true;
                                finSiTout();
                            }
                        },
                        o.erreurPassagere);
                },
                o.erreur,
                [faible, finSiTout]() {
                    if (auto e = faible.lock()) {
                        e->exterieurFini = true;
                        finSiTout();
                    }
                },
                o.erreurPassagere);
            auto ext = std::make_shared<Abonnement>(std::move(exterieur));
            return Abonnement([etat, ext]() {
                ext->annuler();
                etat->interieur.annuler();
            });
        });
    }

    // A stream of one value, then the end.
    static Flux valeur(T v) { return valeurs({std::move(v)}); }
    static Flux valeurs(std::vector<T> vs)
    {
        return Flux([vs = std::move(vs)](Observateur o) {
            for (const T& v : vs) {
                o.valeur(v);
            }
            o.fin();
            return Abonnement();
        });
    }
    static Flux echec(std::exception_ptr e)
    {
        return Flux([e](Observateur o) {
            o.erreur(e);
            return Abonnement();
        });
    }
    // A stream that never delivers anything.
    static Flux jamais() { return Flux(); }

private:
    static QCoro::Task<T> premierDe(Flux flux)
    {
        struct Etat {
            std::optional<T> valeur;
            std::exception_ptr erreur;
            bool fini = false;
            std::coroutine_handle<> attente;
            Abonnement abonnement;
        };
        struct Attente {
            Flux flux;
            std::shared_ptr<Etat> etat = std::make_shared<Etat>();

            bool await_ready() const noexcept { return false; }
            bool await_suspend(std::coroutine_handle<> h)
            {
                std::weak_ptr<Etat> faible = etat;
                auto terminer = [faible]() {
                    auto e = faible.lock();
                    if (!e || e->fini) {
                        return;
                    }
                    e->fini = true;
                    {
                        Abonnement fin = std::move(e->abonnement);
                    }
                    if (auto reprise = std::exchange(e->attente, {})) {
                        reprise.resume();
                    }
                };
                etat->abonnement = flux.ecouter(
                    [faible, terminer](const T& v) {
                        if (auto e = faible.lock(); e && !e->fini) {
                            e->valeur = v;
                            terminer();
                        }
                    },
                    [faible, terminer](std::exception_ptr err) {
                        if (auto e = faible.lock(); e && !e->fini) {
                            e->erreur = err;
                            terminer();
                        }
                    },
                    [faible, terminer]() {
                        if (auto e = faible.lock(); e && !e->fini) {
                            e->erreur = std::make_exception_ptr(
                                ErreurFluxTermine(QStringLiteral("Le flux s'est terminé sans valeur.")));
                            terminer();
                        }
                    });
                if (etat->fini) {
                    etat->abonnement.annuler();
                    return false;
                }
                etat->attente = h;
                return true;
            }
            T await_resume()
            {
                if (etat->erreur) {
                    std::rethrow_exception(etat->erreur);
                }
                return std::move(*etat->valeur);
            }
        };
        // Named, not a temporary: g++ 12 destroys some temporaries of a co_await expression twice.
        Attente attente{std::move(flux)};
        T valeur = co_await attente;
        co_return valeur;
    }

    Source m_source;
};

// Latest values of two streams, combined by f once both have given one, then at every new value of
// either (combine latest). An error of either is the error; the end comes when both have ended.
template <typename A, typename B, typename F>
auto combiner(Flux<A> fa, Flux<B> fb, F f) -> Flux<std::invoke_result_t<F, const A&, const B&>>
{
    using R = std::invoke_result_t<F, const A&, const B&>;
    return Flux<R>([fa, fb, f](typename Flux<R>::Observateur o) {
        struct Etat {
            std::optional<A> a;
            std::optional<B> b;
            int finis = 0;
        };
        auto etat = std::make_shared<Etat>();
        auto emettre = [etat, o, f]() {
            if (etat->a && etat->b) {
                o.valeur(f(*etat->a, *etat->b));
            }
        };
        auto fin = [etat, o]() {
            if (++etat->finis == 2) {
                o.fin();
            }
        };
        auto sa = std::make_shared<Abonnement>(fa.ecouter(
            [etat, emettre](const A& v) {
                etat->a = v;
                emettre();
            },
            o.erreur, fin, o.erreurPassagere));
        auto sb = std::make_shared<Abonnement>(fb.ecouter(
            [etat, emettre](const B& v) {
                etat->b = v;
                emettre();
            },
            o.erreur, fin, o.erreurPassagere));
        return Abonnement([sa, sb]() {
            sa->annuler();
            sb->annuler();
        });
    });
}

// A hot source shared by its listeners: emettre() delivers to everyone listening at that moment.
// The Emetteur must outlive nothing: listeners of a destroyed Emetteur simply receive nothing more.
template <typename T> class Emetteur
{
public:
    Emetteur() = default;
    Emetteur(const Emetteur&) = delete;
    Emetteur& operator=(const Emetteur&) = delete;

    Flux<T> flux() const
    {
        std::weak_ptr<Etat> faible = m_etat;
        return Flux<T>([faible](typename Flux<T>::Observateur o) {
            auto etat = faible.lock();
            if (!etat) {
                return Abonnement();
            }
            if (etat->termine) {
                o.fin();
                return Abonnement();
            }
            const quint64 id = etat->suivant++;
            etat->observateurs.emplace(id, std::move(o));
            return Abonnement([faible, id]() {
                if (auto e = faible.lock()) {
                    e->observateurs.erase(id);
                }
            });
        });
    }

    void emettre(const T& v) const
    {
        pourChacun([&v](const typename Flux<T>::Observateur& o) { o.valeur(v); });
    }
    void echouer(std::exception_ptr e) const
    {
        pourChacun([&e](const typename Flux<T>::Observateur& o) { o.erreur(e); });
    }
    void terminer() const
    {
        m_etat->termine = true;
        pourChacun([](const typename Flux<T>::Observateur& o) { o.fin(); });
        m_etat->observateurs.clear();
    }
    int nombreAbonnes() const { return static_cast<int>(m_etat->observateurs.size()); }

private:
    struct Etat {
        std::map<quint64, typename Flux<T>::Observateur> observateurs;
        quint64 suivant = 0;
        bool termine = false;
    };

    template <typename G> void pourChacun(G g) const
    {
        // A listener may stop itself or others while being called: go over a copy of the ids.
        std::vector<quint64> ids;
        for (const auto& [id, o] : m_etat->observateurs) {
            ids.push_back(id);
        }
        auto garde = m_etat;
        for (quint64 id : ids) {
            auto it = garde->observateurs.find(id);
            if (it != garde->observateurs.end()) {
                auto o = it->second;
                g(o);
            }
        }
    }

    std::shared_ptr<Etat> m_etat = std::make_shared<Etat>();
};
