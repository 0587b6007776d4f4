#pragma once

// The state container: named providers whose values live in a Conteneur, that views watch.
//
// Declaring providers (usually `inline const` globals in a header of the feature):
//
//     // plain: computed, may watch others; recomputed when a watched provider changes
//     inline const auto authServiceProvider = provider("authServiceProvider", [](Ref& ref) {
//         return std::make_shared<AuthService>(ref.watch(firebaseAuthProvider));
//     });
//     // settable state
//     inline const auto activeBoutiqueIdProvider = providerEtat("activeBoutiqueIdProvider",
//         [](Ref&) { return std::optional<QString>(); });
//     // stream: value EtatAsync<T> (loading / data / error), one data per value of the Flux
//     inline const auto currentUserProfileProvider = providerFlux("currentUserProfileProvider",
//         [](Ref& ref) { return profilDe(ref.watch(authStateProvider)); });
//     // future: value EtatAsync<T> from a QCoro task. The factory is a coroutine that outlives its call
//     // and may outlive the provider's node: it captures nothing and takes Ref (and, in a family, the
//     // argument) by value.
//     inline const auto boutiqueProvider = providerFutur("boutiqueProvider",
//         [](Ref ref) -> QCoro::Task<Boutique> { co_return co_await lire(...); });
//     // families: one provider per argument; released when unwatched when asked
//     inline const auto tvaProvider = familleFlux<QString>("tvaProvider",
//         [](Ref& ref, const QString& boutiqueId) { return fluxTva(boutiqueId); },
//         OptionsProvider{.liberationAuto = true});
//     ... tvaProvider(boutiqueId) is a ProviderFlux<Tva>.
//
// Using them:
//
//     Conteneur c;                                      // or Conteneur c({p.surchargerParValeur(v)}) in
//     tests auto id = c.lire(activeBoutiqueIdProvider);       // read (computes if needed)
//     c.ecrire(activeBoutiqueIdProvider, QString("b1")); // settable state: notifies at once
//     Abonnement a = c.ecouter(p, [](const V& v) {...}, /*immediat*/ true);
//     c.invalider(currentUserProfileProvider);          // recomputed at next read / next propagation
//     Profil p = co_await c.attendre(currentUserProfileProvider); // first value that is not loading
//
// Inside a factory, Ref::watch records a dependency: the provider is recomputed when the watched one
// changes (the disposal hooks of the previous computation, ref.surLiberation(), run first, then its
// subscriptions, ref.ecouter() / ref.conserver(), are stopped). Ref::read reads without depending.
//
// Propagation: a write or a stream value notifies the provider's own listeners at once; providers that
// depend on it, and views (Observation, VueObservatrice), are recomputed at the next propagation, which
// runs from the event loop (or now with propager()). A provider with liberationAuto is released at a
// propagation where nothing listens to it and no other provider watches it.
// Values are compared with == where the type has it: an equal value notifies nobody.
//
// Everything runs on the thread of the container (the UI thread). The container owns every node; the
// definitions are shared by the handles; an Abonnement may outlive the container.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include "platform/state/etat_async.h"
#include "platform/state/flux.h"
#include "platform/state/noeud.h"

// Replaces a provider (or a whole family) in one container; made by the handles' surchargerPar* methods.
struct Surcharge {
    const void* cible = nullptr;
    std::function<std::shared_ptr<const DefinitionBase>(const DefinitionBase& cle)> remplacant;
};

class ProviderBase
{
public:
    const std::shared_ptr<const DefinitionBase>& definition() const { return m_def; }
    const QString& nom() const { return m_def->nom(); }
    friend bool operator==(const ProviderBase& a, const ProviderBase& b) { return a.m_def == b.m_def; }

protected:
    explicit ProviderBase(std::shared_ptr<const DefinitionBase> def)
        : m_def(std::move(def))
    {
    }
    std::shared_ptr<const DefinitionBase> m_def;
};

// Plain provider: the value of type V computed by its factory.
template <typename V> class Provider : public ProviderBase
{
public:
    using Valeur = V;
    explicit Provider(std::shared_ptr<const DefinitionBase> def)
        : ProviderBase(std::move(def))
    {
    }

    Surcharge surchargerParValeur(V v) const;
    Surcharge surchargerPar(std::function<V(Ref&)> fabrique) const;
};

// Settable state: its factory gives the initial value; Conteneur::ecrire / modifier set it.
template <typename T> class ProviderEtat : public Provider<T>
{
public:
    using Provider<T>::Provider;
    Surcharge surchargerParValeur(T v) const; // stays settable, v is the initial value
    Surcharge surchargerPar(std::function<T(Ref&)> initial) const;
};

// Future or stream provider: the value is EtatAsync<T>.
template <typename T> class ProviderAsync : public Provider<EtatAsync<T>>
{
public:
    using Donnee = T;
    using Provider<EtatAsync<T>>::Provider;
};

template <typename T> class ProviderFutur : public ProviderAsync<T>
{
public:
    using ProviderAsync<T>::ProviderAsync;
    Surcharge surchargerPar(std::function<QCoro::Task<T>(Ref)> fabrique) const;
};

template <typename T> class ProviderFlux : public ProviderAsync<T>
{
public:
    using ProviderAsync<T>::ProviderAsync;
    Surcharge surchargerPar(std::function<Flux<T>(Ref&)> fabrique) const;
};

// Given to a provider's factory: reads and watches other providers for this computation.
// Copyable; a copy kept by a coroutine stays safe after the computation ended (it then reads only).
class Ref
{
public:
    Ref(std::weak_ptr<NoeudBase> noeud, quint64 generation, Conteneur& conteneur);

    // The provider's value; this provider is recomputed when it changes.
    template <typename V> V watch(const Provider<V>& p) const;
    // The provider's value, without depending on it.
    template <typename V> V read(const Provider<V>& p) const;
    // Listens to a provider for as long as this computation lasts.
    template <typename V>
    void ecouter(const Provider<V>& p,
                 std::type_identity_t<std::function<void(const V&)>> rappel,
                 bool immediat = false) const;
    // Runs when this computation ends (recomputation or release), before its subscriptions stop.
    void surLiberation(std::function<void()> rappel) const;
    // Keeps a subscription for as long as this computation lasts.
    void conserver(Abonnement abonnement) const;
    // While the returned handle lives, the provider is not released even if nothing watches it.
    Abonnement garderEnVie() const;
    void invalider(const ProviderBase& p) const;
    void invaliderSoiMeme() const;
    // False once the computation this Ref was made for has ended.
    bool actuel() const;
    Conteneur& conteneur() const { return *m_conteneur; }

private:
    std::shared_ptr<NoeudBase> noeudActuel() const;

    std::weak_ptr<NoeudBase> m_noeud;
    quint64 m_generation = 0;
    Conteneur* m_conteneur = nullptr;
};

// A QObject (without signals) so that QPointer can follow it and the propagation can be queued on it.
class Conteneur final : public QObject
{
    Q_DISABLE_COPY_MOVE(Conteneur)

public:
    explicit Conteneur(std::vector<Surcharge> surcharges = {}, QObject* parent = nullptr);
    ~Conteneur() override;

    template <typename V> V lire(const Provider<V>& p);

    // Calls rappel with each new value (and at once with the current one when immediat). Keeps the
    // provider alive while the Abonnement lives.
    template <typename V>
    Abonnement ecouter(const Provider<V>& p,
                       std::type_identity_t<std::function<void(const V&)>> rappel,
                       bool immediat = false);

    template <typename T> void ecrire(const ProviderEtat<T>& p, T valeur);
    template <typename T, typename F> void modifier(const ProviderEtat<T>& p, F f); // valeur = f(valeur)

    // The value is recomputed at the next read, or at the next propagation when something watches it.
    void invalider(const ProviderBase& p);

    // The first state of a future or stream provider that is not loading: its data, or its error thrown.
    template <typename T> QCoro::Task<T> attendre(ProviderAsync<T> p);
    // The provider's values as a stream (the current one first).
    template <typename V> Flux<V> flux(const Provider<V>& p);

    // Whether the provider holds a value in this container (not yet made, or released, otherwise).
    bool contient(const ProviderBase& p) const;
    // Runs now the pending recomputations, the rebuilds of the views and the releases.
    void propager();
    // Runs rappel at the end of the next propagation (after the recomputations), and schedules one.
    void apresPropagation(std::function<void()> rappel);

    // Internal (used by the nodes and by Ref).
    NoeudBase& noeud(const std::shared_ptr<const DefinitionBase>& def);
    template <typename V> NoeudT<V>& noeudT(const Provider<V>& p)
    {
        return static_cast<NoeudT<V>&>(noeud(p.definition()));
    }
    void aTraiter(NoeudBase& n);
    void candidatLiberation(NoeudBase& n);
    void oublier(const DefinitionBase& cle);
    quint64 prochaineSequence() { return ++m_sequence; }
    bool enDestruction() const { return m_destruction; }

private:
    void planifier();

    std::unordered_map<const void*, Surcharge> m_surcharges;
    std::unordered_map<const DefinitionBase*, std::shared_ptr<NoeudBase>> m_noeuds;
    std::map<quint64, std::weak_ptr<NoeudBase>> m_aTraiter;
    std::map<quint64, std::weak_ptr<NoeudBase>> m_candidats;
    std::vector<std::function<void()>> m_apres;
    quint64 m_sequence = 0;
    bool m_planifiee = false;
    bool m_enPropagation = false;
    bool m_destruction = false;
};

// ---- Node kinds (internal) ----

template <typename T> class NoeudValeur : public NoeudT<T>
{
public:
    NoeudValeur(Conteneur& c, std::shared_ptr<const DefinitionBase> cle, std::function<T(Ref&)> f)
        : NoeudT<T>(c, std::move(cle))
        , m_fabrique(std::move(f))
    {
    }

protected:
    void calculer(Ref& ref) override
    {
        try {
            this->definir(m_fabrique(ref));
        } catch (...) {
            this->definirErreur(std::current_exception());
        }
    }

private:
    std::function<T(Ref&)> m_fabrique;
};

template <typename T> class NoeudEtat : public NoeudValeur<T>
{
public:
    using NoeudValeur<T>::NoeudValeur;
    void ecrire(T v)
    {
        this->actualiser();
        this->definir(std::move(v));
    }
};

template <typename T> class NoeudAsync : public NoeudT<EtatAsync<T>>
{
public:
    NoeudAsync(Conteneur& c, std::shared_ptr<const DefinitionBase> cle, bool garder)
        : NoeudT<EtatAsync<T>>(c, std::move(cle))
        , m_garder(garder)
    {
    }

protected:
    std::optional<T> donneeCourante() const
    {
        return this->m_valeur ? this->m_valeur->valeur() : std::nullopt;
    }
    void commencer() { this->definir(EtatAsync<T>::chargement(m_garder ? donneeCourante() : std::nullopt)); }
    void recevoir(quint64 generation, T v)
    {
        if (generation == this->generation()) {
            this->definir(EtatAsync<T>::donnee(std::move(v)));
        }
    }
    void echouer(quint64 generation, std::exception_ptr e)
    {
        if (generation == this->generation()) {
            this->definir(EtatAsync<T>::erreur(std::move(e), donneeCourante()));
        }
    }

private:
    bool m_garder = false;
};

template <typename T> class NoeudFlux : public NoeudAsync<T>
{
public:
    NoeudFlux(Conteneur& c,
              std::shared_ptr<const DefinitionBase> cle,
              bool garder,
              std::function<Flux<T>(Ref&)> f)
        : NoeudAsync<T>(c, std::move(cle), garder)
        , m_fabrique(std::move(f))
    {
    }

protected:
    void calculer(Ref& ref) override
    {
        this->commencer();
        const quint64 gen = this->generation();
        std::weak_ptr<NoeudBase> faible = this->weak_from_this();
        try {
            Flux<T> flux = m_fabrique(ref);
            // A passing error is the state until the next value, as the stream goes on.
            const auto echec = [faible, gen](std::exception_ptr e) {
                if (auto n = faible.lock()) {
                    static_cast<NoeudFlux&>(*n).echouer(gen, e);
                }
            };
            ref.conserver(flux.ecouter(
                [faible, gen](const T& v) {
                    if (auto n = faible.lock()) {
                        static_cast<NoeudFlux&>(*n).recevoir(gen, v);
                    }
                },
                echec, {}, echec));
        } catch (...) {
            this->echouer(gen, std::current_exception());
        }
    }

private:
    std::function<Flux<T>(Ref&)> m_fabrique;
};

template <typename T> class NoeudFutur : public NoeudAsync<T>
{
public:
    NoeudFutur(Conteneur& c,
               std::shared_ptr<const DefinitionBase> cle,
               bool garder,
               std::function<QCoro::Task<T>(Ref)> f)
        : NoeudAsync<T>(c, std::move(cle), garder)
        , m_fabrique(std::move(f))
    {
    }

protected:
    void calculer(Ref& ref) override
    {
        this->commencer();
        const quint64 gen = this->generation();
        std::weak_ptr<NoeudBase> faible = this->weak_from_this();
        try {
            conduire(m_fabrique(ref), faible, gen);
        } catch (...) {
            this->echouer(gen, std::current_exception());
        }
    }

private:
    static QCoro::Task<> conduire(QCoro::Task<T> tache, std::weak_ptr<NoeudBase> faible, quint64 gen)
    {
        std::optional<T> valeur;
        std::exception_ptr erreur;
        try {
            valeur.emplace(co_await std::move(tache));
        } catch (...) {
            erreur = std::current_exception();
        }
        if (auto n = faible.lock()) {
            auto& noeud = static_cast<NoeudFutur&>(*n);
            if (erreur) {
                noeud.echouer(gen, erreur);
            } else {
                noeud.recevoir(gen, std::move(*valeur));
            }
        }
    }

    std::function<QCoro::Task<T>(Ref)> m_fabrique;
};

// ---- Definitions (internal) ----

template <typename T> class DefinitionValeur : public DefinitionBase
{
public:
    DefinitionValeur(QString nom, OptionsProvider o, std::function<T(Ref&)> f, bool modifiable)
        : DefinitionBase(std::move(nom), o)
        , m_fabrique(std::move(f))
        , m_modifiable(modifiable)
    {
    }
    std::shared_ptr<NoeudBase> creerNoeud(Conteneur& c,
                                          std::shared_ptr<const DefinitionBase> cle) const override
    {
        if (m_modifiable) {
            return std::make_shared<NoeudEtat<T>>(c, std::move(cle), m_fabrique);
        }
        return std::make_shared<NoeudValeur<T>>(c, std::move(cle), m_fabrique);
    }

private:
    std::function<T(Ref&)> m_fabrique;
    bool m_modifiable;
};

template <typename T> class DefinitionFlux : public DefinitionBase
{
public:
    DefinitionFlux(QString nom, OptionsProvider o, std::function<Flux<T>(Ref&)> f)
        : DefinitionBase(std::move(nom), o)
        , m_fabrique(std::move(f))
    {
    }
    std::shared_ptr<NoeudBase> creerNoeud(Conteneur& c,
                                          std::shared_ptr<const DefinitionBase> cle) const override
    {
        return std::make_shared<NoeudFlux<T>>(c, std::move(cle), options().garderDonneesAuRechargement,
                                              m_fabrique);
    }

private:
    std::function<Flux<T>(Ref&)> m_fabrique;
};

template <typename T> class DefinitionFutur : public DefinitionBase
{
public:
    DefinitionFutur(QString nom, OptionsProvider o, std::function<QCoro::Task<T>(Ref)> f)
        : DefinitionBase(std::move(nom), o)
        , m_fabrique(std::move(f))
    {
    }
    std::shared_ptr<NoeudBase> creerNoeud(Conteneur& c,
                                          std::shared_ptr<const DefinitionBase> cle) const override
    {
        return std::make_shared<NoeudFutur<T>>(c, std::move(cle), options().garderDonneesAuRechargement,
                                               m_fabrique);
    }

private:
    std::function<QCoro::Task<T>(Ref)> m_fabrique;
};

// How each kind of handle is made from a factory (used by the makers and the families).
template <typename H> struct GenreProvider;

template <typename T> struct GenreProvider<Provider<T>> {
    using Fabrique = std::function<T(Ref&)>;
    static std::shared_ptr<DefinitionBase> definition(QString nom, OptionsProvider o, Fabrique f)
    {
        return std::make_shared<DefinitionValeur<T>>(std::move(nom), o, std::move(f), false);
    }
};
template <typename T> struct GenreProvider<ProviderEtat<T>> {
    using Fabrique = std::function<T(Ref&)>;
    static std::shared_ptr<DefinitionBase> definition(QString nom, OptionsProvider o, Fabrique f)
    {
        return std::make_shared<DefinitionValeur<T>>(std::move(nom), o, std::move(f), true);
    }
};
template <typename T> struct GenreProvider<ProviderFlux<T>> {
    using Fabrique = std::function<Flux<T>(Ref&)>;
    static std::shared_ptr<DefinitionBase> definition(QString nom, OptionsProvider o, Fabrique f)
    {
        return std::make_shared<DefinitionFlux<T>>(std::move(nom), o, std::move(f));
    }
};
template <typename T> struct GenreProvider<ProviderFutur<T>> {
    using Fabrique = std::function<QCoro::Task<T>(Ref)>;
    static std::shared_ptr<DefinitionBase> definition(QString nom, OptionsProvider o, Fabrique f)
    {
        return std::make_shared<DefinitionFutur<T>>(std::move(nom), o, std::move(f));
    }
};

namespace detail_etat
{
template <typename H> Surcharge surchargeDe(const ProviderBase& p, typename GenreProvider<H>::Fabrique f)
{
    return Surcharge{p.definition().get(), [f](const DefinitionBase& cle) {
                         return std::shared_ptr<const DefinitionBase>(
                             GenreProvider<H>::definition(cle.nom(), cle.options(), f));
                     }};
}
} // namespace detail_etat

// ---- Makers ----

template <typename F> auto provider(QString nom, F f, OptionsProvider o = {})
{
    using T = std::decay_t<std::invoke_result_t<F&, Ref&>>;
    return Provider<T>(GenreProvider<Provider<T>>::definition(std::move(nom), o, std::move(f)));
}
template <typename F> auto providerEtat(QString nom, F initial, OptionsProvider o = {})
{
    using T = std::decay_t<std::invoke_result_t<F&, Ref&>>;
    return ProviderEtat<T>(GenreProvider<ProviderEtat<T>>::definition(std::move(nom), o, std::move(initial)));
}
template <typename F> auto providerFlux(QString nom, F f, OptionsProvider o = {})
{
    using T = typename std::decay_t<std::invoke_result_t<F&, Ref&>>::Type;
    return ProviderFlux<T>(GenreProvider<ProviderFlux<T>>::definition(std::move(nom), o, std::move(f)));
}
template <typename F> auto providerFutur(QString nom, F f, OptionsProvider o = {})
{
    using T = typename std::decay_t<std::invoke_result_t<F&, Ref>>::value_type;
    return ProviderFutur<T>(GenreProvider<ProviderFutur<T>>::definition(std::move(nom), o, std::move(f)));
}

// A family: one provider of kind H per argument of type A (A needs operator<). famille(arg) gives the
// same provider for equal arguments. The factory takes (Ref&, const A&); for futures (Ref, A), both by
// value.
template <typename H, typename A> class Famille
{
public:
    using FabriqueMembre = std::function<typename GenreProvider<H>::Fabrique(const A&)>;

    Famille(QString nom, OptionsProvider o, FabriqueMembre lier)
        : m_d(std::make_shared<Donnees>(Donnees{std::move(nom), o, std::move(lier), {}}))
    {
    }

    H operator()(const A& argument) const
    {
        auto it = m_d->membres.find(argument);
        if (it == m_d->membres.end()) {
            auto def = GenreProvider<H>::definition(m_d->nom, m_d->options, m_d->lier(argument));
            def->famille = m_d.get();
            def->argument = argument;
            it = m_d->membres.emplace(argument, H(std::move(def))).first;
        }
        return it->second;
    }

    // Replaces every member in one container; f has the shape of the family's factory.
    template <typename F> Surcharge surchargerPar(F f) const
    {
        return Surcharge{
            m_d.get(), [f](const DefinitionBase& cle) {
                const A argument = std::any_cast<A>(cle.argument);
                return std::shared_ptr<const DefinitionBase>(GenreProvider<H>::definition(
                    cle.nom(), cle.options(), [f, argument](auto&& ref) { return f(ref, argument); }));
            }};
    }

    const QString& nom() const { return m_d->nom; }

private:
    struct Donnees {
        QString nom;
        OptionsProvider options;
        FabriqueMembre lier;
        std::map<A, H> membres;
    };
    std::shared_ptr<Donnees> m_d;
};

namespace detail_etat
{
template <typename H, typename A, typename F> Famille<H, A> familleDe(QString nom, F f, OptionsProvider o)
{
    return Famille<H, A>(std::move(nom), o, [f](const A& argument) {
        return typename GenreProvider<H>::Fabrique([f, argument](auto&& ref) { return f(ref, argument); });
    });
}
} // namespace detail_etat

template <typename A, typename F> auto famille(QString nom, F f, OptionsProvider o = {})
{
    using T = std::decay_t<std::invoke_result_t<F&, Ref&, const A&>>;
    return detail_etat::familleDe<Provider<T>, A>(std::move(nom), std::move(f), o);
}
template <typename A, typename F> auto familleEtat(QString nom, F f, OptionsProvider o = {})
{
    using T = std::decay_t<std::invoke_result_t<F&, Ref&, const A&>>;
    return detail_etat::familleDe<ProviderEtat<T>, A>(std::move(nom), std::move(f), o);
}
template <typename A, typename F> auto familleFlux(QString nom, F f, OptionsProvider o = {})
{
    using T = typename std::decay_t<std::invoke_result_t<F&, Ref&, const A&>>::Type;
    return detail_etat::familleDe<ProviderFlux<T>, A>(std::move(nom), std::move(f), o);
}
template <typename A, typename F> auto familleFutur(QString nom, F f, OptionsProvider o = {})
{
    using T = typename std::decay_t<std::invoke_result_t<F&, Ref, const A&>>::value_type;
    return detail_etat::familleDe<ProviderFutur<T>, A>(std::move(nom), std::move(f), o);
}

// ---- Template bodies ----

template <typename V> Surcharge Provider<V>::surchargerParValeur(V v) const
{
    return detail_etat::surchargeDe<Provider<V>>(*this, [v](Ref&) { return v; });
}
template <typename V> Surcharge Provider<V>::surchargerPar(std::function<V(Ref&)> fabrique) const
{
    return detail_etat::surchargeDe<Provider<V>>(*this, std::move(fabrique));
}
template <typename T> Surcharge ProviderEtat<T>::surchargerParValeur(T v) const
{
    return detail_etat::surchargeDe<ProviderEtat<T>>(*this, [v](Ref&) { return v; });
}
template <typename T> Surcharge ProviderEtat<T>::surchargerPar(std::function<T(Ref&)> initial) const
{
    return detail_etat::surchargeDe<ProviderEtat<T>>(*this, std::move(initial));
}
template <typename T>
Surcharge ProviderFutur<T>::surchargerPar(std::function<QCoro::Task<T>(Ref)> fabrique) const
{
    return detail_etat::surchargeDe<ProviderFutur<T>>(*this, std::move(fabrique));
}
template <typename T> Surcharge ProviderFlux<T>::surchargerPar(std::function<Flux<T>(Ref&)> fabrique) const
{
    return detail_etat::surchargeDe<ProviderFlux<T>>(*this, std::move(fabrique));
}

template <typename V> V Ref::watch(const Provider<V>& p) const
{
    auto n = noeudActuel();
    if (!n) {
        return read(p);
    }
    auto& dep = m_conteneur->noeudT(p);
    dep.actualiser();
    n->dependreDe(dep);
    return dep.valeur();
}

template <typename V> V Ref::read(const Provider<V>& p) const
{
    return m_conteneur->lire(p);
}

template <typename V>
void Ref::ecouter(const Provider<V>& p,
                  std::type_identity_t<std::function<void(const V&)>> rappel,
                  bool immediat) const
{
    if (auto n = noeudActuel()) {
        n->conserver(m_conteneur->ecouter(p, std::move(rappel), immediat));
    }
}

template <typename V> V Conteneur::lire(const Provider<V>& p)
{
    auto& n = noeudT(p);
    auto garde = n.shared_from_this();
    candidatLiberation(n);
    return n.valeur();
}

template <typename V>
Abonnement Conteneur::ecouter(const Provider<V>& p,
                              std::type_identity_t<std::function<void(const V&)>> rappel,
                              bool immediat)
{
    auto& n = noeudT(p);
    n.actualiser();
    std::weak_ptr<NoeudBase> faible = n.weak_from_this();
    auto r = std::make_shared<std::function<void(const V&)>>(std::move(rappel));
    const quint64 id = n.ajouterEcouteur([faible, r]() {
        if (auto vivant = faible.lock()) {
            const auto& v = static_cast<NoeudT<V>&>(*vivant).valeurCourante();
            if (v) {
                (*r)(*v);
            }
        }
    });
    if (immediat && n.valeurCourante()) {
        (*r)(*n.valeurCourante());
    }
    return Abonnement([faible, id]() {
        if (auto vivant = faible.lock()) {
            vivant->retirerEcouteur(id);
        }
    });
}

template <typename T> void Conteneur::ecrire(const ProviderEtat<T>& p, T valeur)
{
    auto* n = dynamic_cast<NoeudEtat<T>*>(&noeud(p.definition()));
    if (!n) {
        throw std::logic_error("provider non modifiable : " + p.nom().toStdString());
    }
    n->ecrire(std::move(valeur));
}

template <typename T, typename F> void Conteneur::modifier(const ProviderEtat<T>& p, F f)
{
    ecrire(p, T(f(lire(p))));
}

template <typename V> Flux<V> Conteneur::flux(const Provider<V>& p)
{
    QPointer<Conteneur> c(this);
    return Flux<V>([c, p](typename Flux<V>::Observateur o) {
        if (!c) {
            return Abonnement();
        }
        return c->ecouter(p, o.valeur, true);
    });
}

template <typename T> QCoro::Task<T> Conteneur::attendre(ProviderAsync<T> p)
{
    Flux<EtatAsync<T>> etats =
        flux<EtatAsync<T>>(p).filtrer([](const EtatAsync<T>& e) { return !e.enChargement(); });
    QCoro::Task<EtatAsync<T>> premier = etats.premier();
    const EtatAsync<T> etat = co_await std::move(premier);
    co_return etat.exiger();
}
