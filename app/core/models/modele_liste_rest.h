#pragma once

#include <memory>
#include <utility>

#include "app/core/services/rest/liste_rest_paginee.h"
#include "platform/models/modele_liste.h"
#include "platform/state/tache_detachee.h"

// The rows of a paginated REST list as a list model: every list the pages give is diffed into the rows
// (ModeleListe), and a view that reaches the last row asks for the next page (fetchMore) while the list
// has more below its cap. The owner starts the list (actualiser()) and refreshes it.
template <typename T> class ModeleListeRest final : public ModeleListe<T>
{
public:
    ModeleListeRest(std::shared_ptr<ListeRestPaginee<T>> liste,
                    typename ModeleListe<T>::FonctionCle cle,
                    typename ModeleListe<T>::FonctionDonnee donnee,
                    QObject* parent = nullptr)
        : ModeleListe<T>(std::move(cle), std::move(donnee), parent)
        , m_liste(std::move(liste))
    {
        this->suivre(m_liste->flux());
        m_suiviPage = m_liste->etat().flux().ecouter([this](const EtatListePaginee& etat) { m_page = etat; });
    }
    ~ModeleListeRest() override { this->arreterSuivi(); }

    ListeRestPaginee<T>& liste() const { return *m_liste; }
    const EtatListePaginee& etatPage() const { return m_page; }

    bool canFetchMore(const QModelIndex& parent) const override
    {
        return !parent.isValid() && m_page.peutVoirPlus && !m_page.enCours;
    }
    void fetchMore(const QModelIndex& parent) override
    {
        if (canFetchMore(parent))
            lancerDetache(m_liste->voirPlus(), this);
    }

private:
    std::shared_ptr<ListeRestPaginee<T>> m_liste;
    EtatListePaginee m_page;
    Abonnement m_suiviPage;
};
