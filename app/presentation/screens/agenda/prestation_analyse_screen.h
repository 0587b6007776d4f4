#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/app_charge.h"
#include "app/data/models/app_prestation.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class QVBoxLayout;

// Profitability of a finished service job ("Analyse de rentabilité"): the summary ("resume": "nomArticle",
// "dateCloture"), the revenue without tax of its sale line ("revenu"), the linked expenses
// ("ligneDepense", "totalDepenses") and the card "rentabilite" ("revenuRentabilite",
// "depensesRentabilite", "ligneRentabilite"). The revenue is read once at opening; the job and the
// expenses follow the backend; the expenses counted are the job's frozen total. When the opening reads
// fail, "Erreur : " and the failure ("erreurLecture").
class PrestationAnalyseScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrestationAnalyseScreen)

public:
    PrestationAnalyseScreen(Conteneur& conteneur, QString prestationId, QWidget* parent = nullptr);
    ~PrestationAnalyseScreen() override;

private:
    QCoro::Task<> _charger(QString boutiqueId);
    void suivre(const QString& boutiqueId);
    void afficher();
    QWidget* corpsAnalyse(const AppPrestation& prestation);

    QString m_prestationId;
    std::optional<QString> m_boutiqueSuivie;
    bool m_chargement = true;
    double m_revenu = 0;
    QString m_nomArticle;
    std::optional<QString> m_erreurLecture; // the opening reads failed
    Abonnement m_abonnementPrestation;
    Abonnement m_abonnementCharges;
    std::optional<AppPrestation> m_prestation;
    QList<AppCharge> m_depenses;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zone = nullptr;
};
