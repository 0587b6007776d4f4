#pragma once

#include <QString>

#include "app/data/models/stock/app_production.h"
#include "app/presentation/widgets/ecrans/ecran_liste_boutique.h"

// The shop's production runs ("Productions"), newest start first (an undated one as of 1 January 2000):
// the search box on the reference, one card per run ("carteProduction": reference, "Produit : " or
// "Prévu : ", status chip "pastilleStatut", and "voirAnalyse" for a finished run) opening its detail;
// "Aucune production." ("aucuneProduction"); "+" ("boutonNouvelleProduction"). Needs gerer_productions.
class ProductionsListScreen final : public EcranListeBoutique
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductionsListScreen)

public:
    explicit ProductionsListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~ProductionsListScreen() override;

    // "En cours", "Terminée", "Annulée", any other status as it is; green, red or gold.
    static QString libelleStatut(const QString& statut);
    static QRgb couleurStatut(const QString& statut);

private:
    void construire(Lecteur& l);
    QWidget* carte(const AppProduction& production, QWidget* parent);
};
