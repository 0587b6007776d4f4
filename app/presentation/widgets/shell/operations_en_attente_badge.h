#pragma once

#include "platform/state/vue_observatrice.h"

class PuceStatut;

// The count of the active shop's queued operations that are not being sent: a chip ("badgeOperations")
// "N action(s) en attente" that opens OperationsEnAttenteScreen; hidden without a shop, while the count
// is unknown and at 0.
class OperationsEnAttenteBadge final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OperationsEnAttenteBadge)

public:
    explicit OperationsEnAttenteBadge(Conteneur& conteneur, QWidget* parent = nullptr);

    static QString texte(int nombre);

private:
    PuceStatut* m_puce = nullptr;
};
