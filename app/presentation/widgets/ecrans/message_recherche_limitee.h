#pragma once

#include <memory>

#include <QLabel>

#include "app/core/services/rest/liste_rest_paginee.h"

// Above a paginated list with a local search, while not every item is loaded:
// "Recherche limitée aux <n> lignes affichées"; hidden otherwise.
class MessageRechercheLimitee : public QLabel
{
public:
    template <typename T>
    MessageRechercheLimitee(const std::shared_ptr<ListeRestPaginee<T>>& liste,
                            int lignesAffichees,
                            QWidget* parent = nullptr)
        : MessageRechercheLimitee(liste->etat().flux(), lignesAffichees, parent)
    {
    }

    // The screen gives the new number of rows shown after each load.
    void definirLignesAffichees(int lignesAffichees);

private:
    MessageRechercheLimitee(const Flux<EtatListePaginee>& etat, int lignesAffichees, QWidget* parent);
    void afficher();

    int m_lignesAffichees;
    bool m_incomplete = false;
    Abonnement m_abonnement;
};
