#pragma once

#include <functional>

#include <QWidget>

#include "app/core/services/rest/etat_listes_rest.h"

class QPushButton;

// Below a paginated list while more can be loaded: the outlined "Voir plus" button, disabled during a load.
class PiedVoirPlus : public QWidget
{
public:
    PiedVoirPlus(const Flux<EtatListePaginee>& etat,
                 std::function<void()> voirPlus,
                 QWidget* parent = nullptr);

private:
    QPushButton* m_bouton;
    Abonnement m_abonnement;
};
