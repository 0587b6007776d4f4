#include "platform/state/abonnement.h"

#include <utility>

Abonnement::Abonnement(std::function<void()> arret)
    : m_arret(std::move(arret))
{
}

Abonnement::Abonnement(Abonnement&& autre) noexcept
    : m_arret(std::exchange(autre.m_arret, {}))
{
}

Abonnement& Abonnement::operator=(Abonnement&& autre) noexcept
{
    if (this != &autre) {
        annuler();
        m_arret = std::exchange(autre.m_arret, {});
    }
    return *this;
}

Abonnement::~Abonnement()
{
    annuler();
}

void Abonnement::annuler()
{
    // The stop function may destroy objects that hold this handle: take it out first.
    if (auto arret = std::exchange(m_arret, {})) {
        arret();
    }
}
