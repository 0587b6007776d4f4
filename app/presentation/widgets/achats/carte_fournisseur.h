#pragma once

#include <QPushButton>

#include "app/data/local/tables/fournisseurs_table.h"
#include "platform/state/abonnement.h"

class OperationsEnAttenteDao;

// One supplier of the list ("carteFournisseur"): the truck icon, the badges "En attente" ("badgeEnAttente")
// for a "LOCAL-" row or "Modif. en attente" ("badgeModification", live from the queue), the name
// ("nomFournisseur", elided) and the phone ("telephoneFournisseur"), the status chip ("puceStatut"), and,
// except for a "LOCAL-" row, the wallet button ("boutonDette", "Dette fournisseur", emits detteDemandee)
// and, when statutModifiable, "Désactiver" or "Réactiver" ("boutonStatut", emits statutDemande).
class CarteFournisseur final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CarteFournisseur)

public:
    CarteFournisseur(const FournisseursTableData& fournisseur,
                     const OperationsEnAttenteDao& file,
                     bool statutModifiable,
                     QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void detteDemandee();
    // activer: true for "Réactiver", false for "Désactiver".
    void statutDemande(bool activer);

private:
    Abonnement m_modification;
};
