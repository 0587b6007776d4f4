/*
 * Keeps a graph of computed values up to date in two phases. A change marks the nodes downstream
 * and queues them; values are then recomputed on demand by actualiser, either when read or in a
 * propagation run from the event loop. Each computation gets a Ref stamped with the node's
 * generation, through which it records dependencies, hooks and subscriptions that end with it.
 * propager recomputes the nodes that have listeners, runs the queued view callbacks, then releases
 * nodes no longer used. Dependency links are plain pointers in both directions, so whatever
 * removes one side must remove the other.
 */
#include "platform/state/conteneur.h"

#include <algorithm>
#include <exception>

#include <QDebug>
#include <QMetaObject>

#include "platform/values/texte_erreur.h"

namespace
{

// Call this from inside a catch block: the text comes from std::current_exception().
void avertir(const char* ou)
{
    qWarning().noquote() << QStringLiteral("Conteneur d'état : exception dans %1 : %2")
                                .arg(QLatin1String(ou), texteErreur(std::current_exception()));
}

} // namespace

// ---- NoeudBase ----

NoeudBase::NoeudBase(Conteneur& conteneur, std::shared_ptr<const DefinitionBase> cle)
    : m_conteneur(conteneur)
    , m_cle(std::move(cle))
    , m_sequence(conteneur.prochaineSequence())
{
}

NoeudBase::~NoeudBase() = default;

// Brings this node up to date, dependencies first. With A watching B and B watching A, computing A
// computes B, which asks for A while m_enCalcul is still set; that re-entry is what the exception
// reports.
void NoeudBase::actualiser()
{
    if (m_enCalcul) {
        throw std::logic_error("dépendance circulaire sur le provider " + m_cle->nom().toStdString());
    }
    switch (m_etat) {
    case Etat::Propre:
        return;
    case Etat::AVerifier: {
        // A dependency further up changed: bring the direct ones up to date; those whose value changed
        // mark this node dirty.
        std::vector<std::weak_ptr<NoeudBase>> deps;
        // Copied as weak pointers because updating one dependency runs factories and listeners,
        // which may change the set or free a node.
        for (NoeudBase* d : m_dependances) {
            deps.push_back(d->weak_from_this());
        }
        for (auto& d : deps) {
            if (auto n = d.lock()) {
                n->actualiser();
            }
        }
        // Still AVerifier means no dependency signalled a change, so the value stands. If A goes
        // from 1 to 2 and B computes A > 0, B stays true and notifies nobody, and C, which watches
        // B, is not recomputed.
        if (m_etat == Etat::AVerifier) {
            m_etat = Etat::Propre;
            return;
        }
        break;
    }
    case Etat::Neuf:
    case Etat::Sale:
        break;
    }
    recalculer();
}

// Ends the previous computation, then runs a new one under a new generation, so that Refs kept
// from the old one no longer match. Dependencies start empty and are recorded again by Ref::watch
// as calculer runs.
void NoeudBase::recalculer()
{
    auto garde = shared_from_this();
    terminerCalcul();
    ++m_generation;
    std::set<NoeudBase*> anciennes = std::exchange(m_dependances, {});
    // Set before calculer, not after: an invalidation made during the computation sets Sale, and
    // that mark must survive it.
    m_etat = Etat::Propre;
    m_enCalcul = true;
    Ref ref(weak_from_this(), m_generation, m_conteneur);
    try {
        calculer(ref);
    } catch (...) {
        avertir("un calcul de provider");
    }
    m_enCalcul = false;
    // Old links are cut after the computation, so a dependency watched again keeps its link
    // throughout. Going from {A, B} to {A} detaches B alone and offers it for release.
    for (NoeudBase* d : anciennes) {
        if (!m_dependances.contains(d)) {
            d->m_dependants.erase(this);
            m_conteneur.candidatLiberation(*d);
        }
    }
}

// A Neuf node has no value to discard. One being computed is marked and queued, to be computed
// again later rather than re-entered.
void NoeudBase::invalider()
{
    if (m_etat == Etat::Neuf || m_enCalcul) {
        if (m_enCalcul) {
            m_etat = Etat::Sale;
            m_conteneur.aTraiter(*this);
        }
        return;
    }
    marquerSale();
}

// Dependents are marked AVerifier, not Sale, because this node's new value may turn out equal to
// the old one.
void NoeudBase::marquerSale()
{
    if (m_etat == Etat::Neuf || m_etat == Etat::Sale) {
        return;
    }
    m_etat = Etat::Sale;
    m_conteneur.aTraiter(*this);
    for (NoeudBase* d : m_dependants) {
        d->marquerAVerifier();
    }
}

void NoeudBase::marquerAVerifier()
{
    // Stops the walk at nodes already marked, so one reached by two paths, as in a diamond, is
    // visited once.
    if (m_etat != Etat::Propre) {
        return;
    }
    m_etat = Etat::AVerifier;
    m_conteneur.aTraiter(*this);
    for (NoeudBase* d : m_dependants) {
        d->marquerAVerifier();
    }
}

// Marks the dependents before calling the listeners, so a listener that reads a dependent gets it
// recomputed from the new value.
void NoeudBase::signalerChangement()
{
    for (NoeudBase* d : m_dependants) {
        if (d->m_enCalcul) {
            continue; // it is reading this value right now
        }
        d->marquerSale();
    }
    // Listeners may add or remove others while they run. The ids are fixed first and looked up
    // again one by one: a listener removed meanwhile is skipped, and one added waits for the next
    // change.
    std::vector<quint64> ids;
    ids.reserve(m_ecouteurs.size());
    for (const auto& [id, rappel] : m_ecouteurs) {
        ids.push_back(id);
    }
    auto garde = shared_from_this();
    for (quint64 id : ids) {
        auto it = m_ecouteurs.find(id);
        if (it == m_ecouteurs.end()) {
            continue;
        }
        // Copied because the callback may unsubscribe itself, which erases the map entry.
        auto rappel = it->second;
        try {
            rappel();
        } catch (...) {
            avertir("un écouteur de provider");
        }
    }
}

void NoeudBase::dependreDe(NoeudBase& dep)
{
    m_dependances.insert(&dep);
    dep.m_dependants.insert(this);
}

quint64 NoeudBase::ajouterEcouteur(std::function<void()> rappel)
{
    // Ids are not reused, so removing a listener twice cannot remove another one.
    const quint64 id = ++m_prochainEcouteur;
    m_ecouteurs.emplace(id, std::move(rappel));
    return id;
}

void NoeudBase::retirerEcouteur(quint64 id)
{
    m_ecouteurs.erase(id);
    m_conteneur.candidatLiberation(*this);
}

void NoeudBase::ajouterLiberation(std::function<void()> rappel)
{
    m_liberations.push_back(std::move(rappel));
}

void NoeudBase::conserver(Abonnement abonnement)
{
    m_abonnements.push_back(std::move(abonnement));
}

void NoeudBase::garderEnVie(int delta)
{
    m_gardes += delta;
    if (m_gardes <= 0) {
        m_conteneur.candidatLiberation(*this);
    }
}

// True when a listener is found here or somewhere downstream. A hold from garderEnVie does not
// count: it prevents release but does not make propagation recompute the node.
bool NoeudBase::estActif() const
{
    if (!m_ecouteurs.empty()) {
        return true;
    }
    return std::any_of(m_dependants.begin(), m_dependants.end(),
                       [](const NoeudBase* d) { return d->estActif(); });
}

bool NoeudBase::estLiberable() const
{
    return m_cle->options().liberationAuto && m_ecouteurs.empty() && m_dependants.empty() && m_gardes <= 0 &&
           !m_enCalcul;
}

void NoeudBase::terminerCalcul()
{
    // Moved out first, so a hook that registers another does not alter the vector being walked.
    auto liberations = std::exchange(m_liberations, {});
    for (auto& rappel : liberations) {
        try {
            rappel();
        } catch (...) {
            avertir("une libération de provider");
        }
    }
    auto abonnements = std::exchange(m_abonnements, {});
    for (auto& a : abonnements) {
        a.annuler();
    }
}

void NoeudBase::liberer()
{
    // oublier() drops the container's pointer, which may be the last one; this keeps the node
    // alive until the end.
    auto garde = shared_from_this();
    terminerCalcul();
    ++m_generation; // late results of the ended computation are dropped
    for (NoeudBase* d : std::exchange(m_dependances, {})) {
        d->m_dependants.erase(this);
        m_conteneur.candidatLiberation(*d);
    }
    m_ecouteurs.clear();
    m_conteneur.oublier(*m_cle);
}

// ---- Ref ----

Ref::Ref(std::weak_ptr<NoeudBase> noeud, quint64 generation, Conteneur& conteneur)
    : m_noeud(std::move(noeud))
    , m_generation(generation)
    , m_conteneur(&conteneur)
{
}

// A Ref made at generation 3 gets null once the node is at generation 4, even though the node
// still exists.
std::shared_ptr<NoeudBase> Ref::noeudActuel() const
{
    auto n = m_noeud.lock();
    if (n && n->generation() == m_generation) {
        return n;
    }
    return nullptr;
}

bool Ref::actuel() const
{
    return noeudActuel() != nullptr;
}

void Ref::surLiberation(std::function<void()> rappel) const
{
    if (auto n = noeudActuel()) {
        n->ajouterLiberation(std::move(rappel));
    }
}

void Ref::conserver(Abonnement abonnement) const
{
    // When the computation has ended, the handle is destroyed on return, which stops the
    // subscription.
    if (auto n = noeudActuel()) {
        n->conserver(std::move(abonnement));
    }
}

Abonnement Ref::garderEnVie() const
{
    auto n = noeudActuel();
    if (!n) {
        return Abonnement();
    }
    n->garderEnVie(+1);
    std::weak_ptr<NoeudBase> faible = n;
    return Abonnement([faible]() {
        if (auto vivant = faible.lock()) {
            vivant->garderEnVie(-1);
        }
    });
}

void Ref::invalider(const ProviderBase& p) const
{
    // Only the node's existence is checked, not the generation, so a Ref from an ended computation
    // can still invalidate other providers, unlike invaliderSoiMeme.
    if (auto n = m_noeud.lock()) {
        m_conteneur->invalider(p);
    }
}

void Ref::invaliderSoiMeme() const
{
    if (auto n = noeudActuel()) {
        n->invalider();
    }
}

// ---- Conteneur ----

Conteneur::Conteneur(std::vector<Surcharge> surcharges, QObject* parent)
    : QObject(parent)
{
    // With two overrides for one target, the last one wins.
    for (auto& s : surcharges) {
        m_surcharges.insert_or_assign(s.cible, std::move(s));
    }
}

Conteneur::~Conteneur()
{
    // Makes aTraiter, candidatLiberation and planifier do nothing while the hooks below run.
    m_destruction = true;
    // In the reverse order of their creation.
    std::vector<std::shared_ptr<NoeudBase>> noeuds;
    for (auto& [cle, n] : m_noeuds) {
        noeuds.push_back(n);
    }
    std::sort(noeuds.begin(), noeuds.end(),
              [](const auto& a, const auto& b) { return a->sequence() > b->sequence(); });
    for (auto& n : noeuds) {
        n->terminerCalcul();
    }
    m_noeuds.clear();
}

NoeudBase& Conteneur::noeud(const std::shared_ptr<const DefinitionBase>& def)
{
    auto it = m_noeuds.find(def.get());
    if (it != m_noeuds.end()) {
        return *it->second;
    }
    std::shared_ptr<const DefinitionBase> fabrique = def;
    auto s = m_surcharges.find(def.get());
    // An override of one member goes before an override of its whole family.
    if (s == m_surcharges.end() && def->famille) {
        s = m_surcharges.find(def->famille);
    }
    if (s != m_surcharges.end()) {
        fabrique = s->second.remplacant(*def);
    }
    // The replacement builds the node, but it is stored under the original definition, the key
    // that existing handles look up.
    auto n = fabrique->creerNoeud(*this, def);
    auto& ref = *n;
    m_noeuds.emplace(def.get(), std::move(n));
    return ref;
}

void Conteneur::invalider(const ProviderBase& p)
{
    auto it = m_noeuds.find(p.definition().get());
    if (it != m_noeuds.end()) {
        it->second->invalider();
    }
}

bool Conteneur::contient(const ProviderBase& p) const
{
    return m_noeuds.contains(p.definition().get());
}

void Conteneur::aTraiter(NoeudBase& n)
{
    if (m_destruction) {
        return;
    }
    // Keyed by sequence, so a node marked twice has one entry and nodes are taken in creation
    // order.
    m_aTraiter.insert_or_assign(n.sequence(), n.weak_from_this());
    planifier();
}

void Conteneur::candidatLiberation(NoeudBase& n)
{
    if (m_destruction || !n.definition().options().liberationAuto) {
        return;
    }
    m_candidats.insert_or_assign(n.sequence(), n.weak_from_this());
    planifier();
}

void Conteneur::oublier(const DefinitionBase& cle)
{
    m_noeuds.erase(&cle);
}

void Conteneur::apresPropagation(std::function<void()> rappel)
{
    if (m_destruction) {
        return;
    }
    m_apres.push_back(std::move(rappel));
    planifier();
}

void Conteneur::planifier()
{
    // One queued call serves many marks: ten writes in one event handler lead to one propagation.
    // During a propagation nothing is queued, as its loop picks up new work.
    if (m_planifiee || m_enPropagation || m_destruction) {
        return;
    }
    m_planifiee = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            // False when a direct propager() call has already done the work.
            if (m_planifiee) {
                propager();
            }
        },
        Qt::QueuedConnection);
}

void Conteneur::propager()
{
    if (m_enPropagation || m_destruction) {
        return;
    }
    m_enPropagation = true;
    m_planifiee = false;
    // Bounded: a provider that invalidates itself at every computation must not hang the event loop.
    for (int tour = 0; tour < 1000; ++tour) {
        if (m_aTraiter.empty() && m_apres.empty() && m_candidats.empty()) {
            break;
        }
        // 1. Recompute what is watched (a node brings its dependencies up to date before itself).
        while (!m_aTraiter.empty()) {
            auto it = m_aTraiter.begin();
            auto n = it->second.lock();
            m_aTraiter.erase(it);
            // A node without listeners leaves the queue but keeps its mark, so it is computed at
            // its next read.
            if (n && m_noeuds.contains(&n->definition()) && n->estActif()) {
                try {
                    n->actualiser();
                } catch (...) {
                    avertir("la propagation");
                }
            }
        }
        // 2. Rebuild the views.
        auto apres = std::exchange(m_apres, {});
        for (auto& rappel : apres) {
            try {
                rappel();
            } catch (...) {
                avertir("une reconstruction");
            }
        }
        // View callbacks may have caused new work; finish it before releasing, since it may watch
        // a candidate again.
        if (!m_aTraiter.empty() || !m_apres.empty()) {
            continue;
        }
        // 3. Release what nobody watches any more.
        auto candidats = std::exchange(m_candidats, {});
        for (auto& [seq, faible] : candidats) {
            auto n = faible.lock();
            // The node may have been watched again since it was queued, or released and replaced
            // by another under the same key.
            if (n && m_noeuds.contains(&n->definition()) && m_noeuds.at(&n->definition()) == n &&
                n->estLiberable()) {
                // Releasing a node offers its dependencies for the next turn: if C watches B and B
                // watches A, all released automatically and otherwise unused, they go in three
                // turns.
                n->liberer();
            }
        }
    }
    m_enPropagation = false;
}
