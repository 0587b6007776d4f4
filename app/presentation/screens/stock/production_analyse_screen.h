#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/app_charge.h"
#include "app/data/models/app_production.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class QVBoxLayout;

// Analysis of a finished production run ("Analyse de production"): the summary ("resume"), the linked
// expenses ("ligneDepense", "totalDepenses") and, with voir_prix_achat_prp, the cost price ("prixUnitaire",
// "detailCalcul"), the comparison with the article's current PRP ("prpActuel", "coutProduction",
// "comparaison") and the potential margin ("marge"). The article's name, PRP and selling price are read
// once at opening; the run and the expenses follow the backend.
class ProductionAnalyseScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductionAnalyseScreen)

public:
    ProductionAnalyseScreen(Conteneur& conteneur, QString productionId, QWidget* parent = nullptr);
    ~ProductionAnalyseScreen() override;

    // "Liquide de caisse", "Virement bancaire", "Administration", any other mode as it is.
    static QString libelleModePaiement(const QString& mode);

private:
    QCoro::Task<> charger(QString boutiqueId);
    void suivre(const QString& boutiqueId);
    void afficher();
    QWidget* corpsAnalyse(const AppProduction& production);

    QString m_productionId;
    std::optional<QString> m_boutiqueSuivie;
    bool m_chargement = true;
    bool m_permisPrix = false;
    QString m_nomArticle;
    double m_prp = 0;
    double m_prixVente = 0;
    Abonnement m_abonnementProduction;
    Abonnement m_abonnementCharges;
    std::optional<AppProduction> m_production;
    QList<AppCharge> m_depenses;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zone = nullptr;
};
