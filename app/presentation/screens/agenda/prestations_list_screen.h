#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/app_prestation.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class QToolButton;
class QVBoxLayout;

// "Prestations": the shop's service jobs, latest start first (one without start as of 1 January 2000),
// with gerer_prestations of services_rdv: the search box on the notes ("recherchePrestations"), one card
// per job ("cartePrestation": "titrePrestation", "totalDepenses" once finished, the chip
// "statutPrestation") opening its detail, or its analysis once finished; "Aucune prestation."
// ("aucunePrestation"). The trophy ("topPrestations") opens the ranking for those who may see it.
class PrestationsListScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrestationsListScreen)

public:
    explicit PrestationsListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~PrestationsListScreen() override;

private:
    void suivre(const QString& boutiqueId);
    void afficher();
    void remplacerCorps(QWidget* corps);
    QWidget* carte(const AppPrestation& prestation, QWidget* parent);

    std::optional<QString> m_boutiqueSuivie;
    Abonnement m_abonnement;
    QList<AppPrestation> m_prestations;
    std::optional<bool> m_permis;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneCorps = nullptr;
    QToolButton* m_top = nullptr;
};
