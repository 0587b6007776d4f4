#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "platform/state/abonnement.h"
#include "platform/state/flux.h"

// The live list of one shop a screen follows: none until the shop's first list, then the last one;
// afficher is called on each.
template <typename T> class SuiviListeBoutique
{
public:
    explicit SuiviListeBoutique(std::function<void()> afficher)
        : m_afficher(std::move(afficher))
    {
    }

    const std::optional<QList<T>>& lignes() const { return m_lignes; }

    // Follows the list flux gives, unless that shop's is already followed.
    void suivre(const QString& boutiqueId, const std::function<Flux<QList<T>>(const QString&)>& flux)
    {
        if (m_boutique == boutiqueId)
            return;
        m_boutique = boutiqueId;
        m_lignes.reset();
        m_abonnement = flux(boutiqueId).ecouter([this](const QList<T>& lignes) {
            m_lignes = lignes;
            m_afficher();
        });
    }

private:
    std::function<void()> m_afficher;
    std::optional<QString> m_boutique;
    std::optional<QList<T>> m_lignes;
    Abonnement m_abonnement;
};
