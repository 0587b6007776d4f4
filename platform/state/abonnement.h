#pragma once

#include <functional>

// Handle of a running subscription (a stream listened to, a provider watched). Destroying it, or calling
// annuler(), stops the subscription; nothing is delivered afterwards. Move-only.
class Abonnement
{
public:
    Abonnement() = default;
    explicit Abonnement(std::function<void()> arret);
    Abonnement(Abonnement&& autre) noexcept;
    Abonnement& operator=(Abonnement&& autre) noexcept;
    Abonnement(const Abonnement&) = delete;
    Abonnement& operator=(const Abonnement&) = delete;
    ~Abonnement();

    // Stops the subscription now; does nothing when already stopped.
    void annuler();
    bool actif() const { return static_cast<bool>(m_arret); }

private:
    std::function<void()> m_arret;
};
