#pragma once

#include "app/data/models/agenda/app_prestation.h"
#include "app/presentation/widgets/ecrans/ecran_liste_boutique.h"

class QToolButton;

// "Prestations": the shop's service jobs, latest start first (one without start as of 1 January 2000),
// with gerer_prestations of services_rdv: the search box on the notes ("recherchePrestations"), one card
// per job ("cartePrestation": "titrePrestation", "totalDepenses" once finished, the chip
// "statutPrestation") opening its detail, or its analysis once finished; "Aucune prestation."
// ("aucunePrestation"). The trophy ("topPrestations") opens the ranking for those who may see it.
class PrestationsListScreen final : public EcranListeBoutique
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrestationsListScreen)

public:
    explicit PrestationsListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~PrestationsListScreen() override;

private:
    void construire(Lecteur& l);
    QWidget* carte(const AppPrestation& prestation, QWidget* parent);

    QToolButton* m_top = nullptr;
};
