#pragma once

#include "app/presentation/screens/ventes/liste_documents_vente.h"

// The shop's quotes (/devis), with their displayed status; "Aucun devis." when none is left.
class DevisListScreen final : public ListeDocumentsVente
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DevisListScreen)

public:
    explicit DevisListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~DevisListScreen() override;

private:
    Flux<QList<ResumeDocumentVente>> ecouter(const QString& boutiqueId) const override;
};
