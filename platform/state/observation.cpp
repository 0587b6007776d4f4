#include "platform/state/observation.h"

Observation::Observation(Conteneur& conteneur, std::function<void(Lecteur&)> construire)
    : m_conteneur(&conteneur)
    , m_construire(std::move(construire))
{
    reconstruire();
}

Observation::~Observation()
{
    m_vivante.reset();
    // The subscriptions end here, in the map's destructor.
}

void Observation::reconstruire()
{
    if (!m_conteneur || m_enConstruction) {
        return;
    }
    m_enAttente = false;
    m_enConstruction = true;
    Lecteur lecteur(*this, *m_conteneur);
    ++m_constructions;
    try {
        m_construire(lecteur);
    } catch (...) {
        m_enConstruction = false;
        throw;
    }
    m_enConstruction = false;
    // Stop watching what this run did not watch (after the new subscriptions were made, so that a
    // provider watched again is not released in between).
    for (auto it = m_abonnements.begin(); it != m_abonnements.end();) {
        if (!lecteur.m_vus.contains(it->first)) {
            it = m_abonnements.erase(it);
        } else {
            ++it;
        }
    }
}

void Observation::planifier()
{
    if (m_enAttente || !m_conteneur) {
        return;
    }
    m_enAttente = true;
    std::weak_ptr<bool> vivante = m_vivante;
    m_conteneur->apresPropagation([this, vivante]() {
        if (!vivante.expired() && m_enAttente) {
            reconstruire();
        }
    });
}
