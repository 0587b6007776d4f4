#pragma once

#include "app/presentation/screens/diagnostic/ecran_sante_stock.h"

class PuceChoix;

// "Articles dormants": the articles without an exit for more than 90 days, or 180 with the chip "Plus de
// 180 jours" ("filtre180", "filtre90"); a summary card ("resumeDormants": "nombreDormants", "totalDormants",
// "noteCout") then one card per article ("carteDormant": "nomArticle", "joursSansSortie", "quantite",
// "valeur"), by value with values shown, else by days; "Aucun article dormant." ("aucunDormant").
class ArticlesDormantsScreen final : public EcranSanteStock
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArticlesDormantsScreen)

public:
    explicit ArticlesDormantsScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~ArticlesDormantsScreen() override;

private:
    void construireEntete(QVBoxLayout* colonne, QWidget* parent) override;
    void construireListe(const StockDiagnostic& stock, QVBoxLayout* colonne, QWidget* parent) override;
    void choisirFiltre(bool plusDe180);

    bool m_filtre180 = false;
    PuceChoix* m_puce90 = nullptr;
    PuceChoix* m_puce180 = nullptr;
};
