#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/data/models/agenda/app_prestation.h"
#include "app/presentation/widgets/ecrans/ecran_analyse_depenses.h"

// Profitability of a finished service job ("Analyse de rentabilité") on the expenses analysis frame: the
// summary ("resume": "nomArticle", "dateCloture"), the revenue without tax of its sale line ("revenu"), the
// linked expenses ("ligneDepense", "totalDepenses") and the card "rentabilite" ("revenuRentabilite",
// "depensesRentabilite", "ligneRentabilite"). The revenue is read once at opening; the expenses counted
// are the job's frozen total.
class PrestationAnalyseScreen final : public EcranAnalyseDepenses
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrestationAnalyseScreen)

public:
    PrestationAnalyseScreen(Conteneur& conteneur, QString prestationId, QWidget* parent = nullptr);
    ~PrestationAnalyseScreen() override;

private:
    QCoro::Task<> lireOuverture(QString boutiqueId) override;
    Abonnement suivreDocument(const QString& boutiqueId) override;
    std::optional<bool> documentTermine() const override;
    void construireAnalyse(QWidget* corps, QVBoxLayout* colonne) override;

    double m_revenu = 0;
    QString m_nomArticle;
    std::optional<AppPrestation> m_prestation;
};
