#pragma once

#include <QFrame>

struct AvancementDemande;

// The steps of a request's processing as chips in a card: "Client", "Services r/t" (with services),
// "Produits" (with products), "Terminer"; each chip ("etape_<n>") has the accessible name "label, state
// word". Without a client, services and products are locked and a note says so ("noteVerrou").
class DemandeProgressionTraitement final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DemandeProgressionTraitement)

public:
    explicit DemandeProgressionTraitement(const AvancementDemande& avancement, QWidget* parent = nullptr);
};
