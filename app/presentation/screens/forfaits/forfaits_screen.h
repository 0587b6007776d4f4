#pragma once

#include "app/presentation/screens/forfaits/catalogue_admin_screen.h"

// "Forfaits": the plan catalogue; the dialog's box is the freemium flag, and its targeting editor is
// shown while the box is not ticked. A plan whose targeting changed is saved after confirmation; a
// freemium plan is saved without one.
class ForfaitsScreen final : public CatalogueAdminScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForfaitsScreen)

public:
    explicit ForfaitsScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    EtatAsync<QList<ElementCatalogue>> elements(Lecteur& l) override;
    QCoro::Task<> ouvrirDialogue(QString auteurUid, std::optional<QString> elementId) override;
    QCoro::Task<> supprimerElement(QString elementId) override;
};
