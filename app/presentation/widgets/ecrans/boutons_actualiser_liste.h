#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "app/core/services/rest/liste_rest_paginee.h"
#include "app/core/services/rest/liste_rest_rafraichissable.h"

class QProgressBar;
class QToolButton;

// The refresh icon button of a title bar ("Actualiser"); during a load a small progress indicator in its
// place.
class BoutonActualiserBase : public QWidget
{
public:
    BoutonActualiserBase(std::function<void()> action, QWidget* parent);

protected:
    void afficher(bool enCours);

    Abonnement m_abonnement;

private:
    QToolButton* m_bouton;
    QProgressBar* m_indicateur;
};

// Refreshes a paginated list.
class BoutonActualiserPagine : public BoutonActualiserBase
{
public:
    template <typename T>
    explicit BoutonActualiserPagine(std::shared_ptr<ListeRestPaginee<T>> liste, QWidget* parent = nullptr)
        : BoutonActualiserPagine(
              liste->etat().flux(), [liste] { liste->actualiser(); }, parent)
    {
    }

private:
    BoutonActualiserPagine(const Flux<EtatListePaginee>& etat, std::function<void()> action, QWidget* parent);
};

// Runs the given action, or refreshes the refreshable list when none is given.
class BoutonActualiserListe : public BoutonActualiserBase
{
public:
    template <typename T>
    explicit BoutonActualiserListe(std::shared_ptr<ListeRestRafraichissable<T>> liste,
                                   std::function<void()> action = {},
                                   QWidget* parent = nullptr)
        : BoutonActualiserListe(liste->etat().flux(),
                                action ? std::move(action)
                                       : std::function<void()>([liste] { liste->actualiser(); }),
                                parent)
    {
    }

private:
    BoutonActualiserListe(const Flux<EtatListeRest>& etat, std::function<void()> action, QWidget* parent);
};
