#pragma once

#include "app/presentation/screens/catalogue_admin_screen.h"

// "Forfaits": the plan catalogue; the dialog's box is the freemium flag. A plan keeps its stored
// targeting; a freemium plan is saved without one, after confirmation when it had one.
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
