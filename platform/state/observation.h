#pragma once

// Observation: a part of a view that watches providers. Its builder runs at once, and again (at the next
// propagation of the container) whenever a provider it watched in its last run changes; the providers
// watched are those of the last run. Destroying the Observation ends its subscriptions.
//
//     Observation titre(conteneur, [this](Lecteur& l) {
//         m_titre->setText(l.watch(nomBoutiqueProvider));
//     });

#include <functional>
#include <map>
#include <memory>
#include <set>

#include <QPointer>

#include "platform/state/conteneur.h"

class Observation;

// Given to an Observation's builder.
class Lecteur
{
public:
    // The value; the builder runs again when it changes.
    template <typename V> V watch(const Provider<V>& p);
    // The value, without watching it.
    template <typename V> V read(const Provider<V>& p) { return m_conteneur.lire(p); }
    Conteneur& conteneur() const { return m_conteneur; }

private:
    friend class Observation;
    Lecteur(Observation& observation, Conteneur& conteneur)
        : m_observation(observation)
        , m_conteneur(conteneur)
    {
    }

    Observation& m_observation;
    Conteneur& m_conteneur;
    std::set<const DefinitionBase*> m_vus;
};

class Observation final
{
public:
    Observation(Conteneur& conteneur, std::function<void(Lecteur&)> construire);
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation();

    // Runs the builder now.
    void reconstruire();
    int nombreConstructions() const { return m_constructions; }

private:
    friend class Lecteur;
    void planifier();

    QPointer<Conteneur> m_conteneur;
    std::function<void(Lecteur&)> m_construire;
    std::map<const DefinitionBase*, Abonnement> m_abonnements;
    std::shared_ptr<bool> m_vivante = std::make_shared<bool>(true);
    bool m_enAttente = false;
    bool m_enConstruction = false;
    int m_constructions = 0;
};

template <typename V> V Lecteur::watch(const Provider<V>& p)
{
    const DefinitionBase* cle = p.definition().get();
    m_vus.insert(cle);
    if (!m_observation.m_abonnements.contains(cle)) {
        Observation* o = &m_observation;
        std::weak_ptr<bool> vivante = m_observation.m_vivante;
        m_observation.m_abonnements.emplace(cle, m_conteneur.ecouter(p, [o, vivante](const V&) {
            if (!vivante.expired()) {
                o->planifier();
            }
        }));
    }
    return m_conteneur.lire(p);
}
