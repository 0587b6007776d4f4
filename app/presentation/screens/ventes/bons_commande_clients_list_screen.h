#pragma once

#include "app/presentation/screens/ventes/liste_documents_vente.h"

// The shop's client orders (/bons-commande-clients), titled "Bons de commande client"; "Aucun bon de
// commande." when none is left.
class BonsCommandeClientsListScreen final : public ListeDocumentsVente
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BonsCommandeClientsListScreen)

public:
    explicit BonsCommandeClientsListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~BonsCommandeClientsListScreen() override;

private:
    Flux<QList<ResumeDocumentVente>> ecouter(const QString& boutiqueId) const override;
};
