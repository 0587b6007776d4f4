#pragma once

#include <memory>

#include "app/data/models/reference/app_secteur_activite.h"
#include "app/presentation/widgets/reference/ecran_referentiel.h"

class DialogueSecteurActivite;
class SecteurActiviteRepository;

// The administrators' list of activity sectors on the referential frame: one card per sector
// ("carteSecteur": "nomSecteur", "badgeStatut"); the dialog saves the sector.
class SecteursActiviteScreen final : public EcranReferentiel<AppSecteurActivite>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SecteursActiviteScreen)

public:
    explicit SecteursActiviteScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    // The dialog while it is open (a test seam), else null.
    DialogueSecteurActivite* dialogue() const;

private:
    Flux<QList<AppSecteurActivite>> ecouter() const override;
    QCoro::Task<> semer(QString uid) const override;
    QPushButton* carte(const AppSecteurActivite& secteur, QWidget* parent) const override;
    QCoro::Task<> ouvrirDialogue(std::optional<AppSecteurActivite> secteur) override;

    std::shared_ptr<SecteurActiviteRepository> m_depot;
};
