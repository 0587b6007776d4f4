#pragma once

#include <memory>

#include "app/data/models/reference/app_devise.h"
#include "app/presentation/widgets/reference/ecran_referentiel.h"

class DeviseRepository;
class DialogueDevise;

// The administrators' list of currencies on the referential frame: one card per currency
// ("carteDevise": "titreDevise", "sousTitreCarte", "badgeStatut"); the dialog saves the currency.
class DevisesScreen final : public EcranReferentiel<AppDevise>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DevisesScreen)

public:
    explicit DevisesScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    // The dialog while it is open (a test seam), else null.
    DialogueDevise* dialogue() const;

private:
    Flux<QList<AppDevise>> ecouter() const override;
    QCoro::Task<> semer(QString uid) const override;
    QPushButton* carte(const AppDevise& devise, QWidget* parent) const override;
    QCoro::Task<> ouvrirDialogue(std::optional<AppDevise> devise) override;

    std::shared_ptr<DeviseRepository> m_depot;
};
