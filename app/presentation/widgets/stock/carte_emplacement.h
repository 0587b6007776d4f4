#pragma once

#include <QPushButton>

#include "app/data/local/tables/emplacements_table.h"
#include "platform/state/abonnement.h"

class OperationsEnAttenteDao;
class QLabel;

// site / warehouse / bay / row / tier / bin / location_num, the optional levels only when present and
// not empty.
QString libelleCompletEmplacement(const EmplacementsTableData& emplacement);

// One location of the list ("carteEmplacement"): the icon ("iconeEmplacement", gold for the default
// location), the badges "En attente" ("badgeEnAttente"), "Modif. en attente" ("badgeModification", live
// from the queue) and "Par défaut" ("badgeDefaut"), the full label ("libelleEmplacement"), the code
// ("codeEmplacement"), the status chip ("puceStatut") and, when statutModifiable and the location is
// neither the default one nor waiting for its creation, the "Désactiver" or "Réactiver" button
// ("boutonStatut"), which emits statutDemande. A click is the caller's (clicked).
class CarteEmplacement final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CarteEmplacement)

public:
    CarteEmplacement(const EmplacementsTableData& emplacement,
                     const OperationsEnAttenteDao& file,
                     bool statutModifiable,
                     QWidget* parent = nullptr);

    // Both from the card's layout (a push button would size itself from its own text).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // activer: true for "Réactiver", false for "Désactiver".
    void statutDemande(bool activer);

private:
    Abonnement m_modification;
};
