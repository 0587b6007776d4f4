#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/data/models/stock/app_production.h"
#include "app/presentation/widgets/ecrans/ecran_analyse_depenses.h"

// Analysis of a finished production run ("Analyse de production") on the expenses analysis frame: the
// summary ("resume"), the linked expenses ("ligneDepense", "totalDepenses") and, with voir_prix_achat_prp,
// the cost price ("prixUnitaire", "detailCalcul"), the comparison with the article's current PRP
// ("prpActuel", "coutProduction", "comparaison") and the potential margin ("marge"). The article's name,
// PRP and selling price are read once at opening.
class ProductionAnalyseScreen final : public EcranAnalyseDepenses
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductionAnalyseScreen)

public:
    ProductionAnalyseScreen(Conteneur& conteneur, QString productionId, QWidget* parent = nullptr);
    ~ProductionAnalyseScreen() override;

    // "Liquide de caisse", "Virement bancaire", "Administration", any other mode as it is.
    static QString libelleModePaiement(const QString& mode);

private:
    void lireDroits(Lecteur& l) override;
    QCoro::Task<> lireOuverture(QString boutiqueId) override;
    Abonnement suivreDocument(const QString& boutiqueId) override;
    std::optional<bool> documentTermine() const override;
    void construireAnalyse(QWidget* corps, QVBoxLayout* colonne) override;
    void construireCouts(QWidget* corps, QVBoxLayout* colonne) const;

    bool m_permisPrix = false;
    QString m_nomArticle;
    double m_prp = 0;
    double m_prixVente = 0;
    std::optional<AppProduction> m_production;
};
