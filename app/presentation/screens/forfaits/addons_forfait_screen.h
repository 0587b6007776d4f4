#pragma once

#include "app/presentation/screens/forfaits/catalogue_admin_screen.h"

// "Forfaits optionnels": the add-on catalogue; the dialog's box is the welcome flag.
class AddonsForfaitScreen final : public CatalogueAdminScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddonsForfaitScreen)

public:
    explicit AddonsForfaitScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    EtatAsync<QList<ElementCatalogue>> elements(Lecteur& l) override;
    QCoro::Task<> ouvrirDialogue(QString auteurUid, std::optional<QString> elementId) override;
    QCoro::Task<> supprimerElement(QString elementId) override;
};
