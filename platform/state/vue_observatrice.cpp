/*
 * Lets a view own its observations, each allocated separately so that the reference partie()
 * returns survives growth of the vector.
 */
#include "platform/state/vue_observatrice.h"

VueObservatrice::VueObservatrice(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(&conteneur)
{
}

VueObservatrice::~VueObservatrice() = default;

Observation& VueObservatrice::partie(std::function<void(Lecteur&)> construire)
{
    m_parties.push_back(std::make_unique<Observation>(*m_conteneur, std::move(construire)));
    return *m_parties.back();
}
