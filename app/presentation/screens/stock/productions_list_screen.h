#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/app_production.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

// The shop's production runs ("Productions"), newest start first (an undated one as of 1 January 2000):
// the search box on the reference, one card per run ("carteProduction": reference, "Produit : " or
// "Prévu : ", status chip "pastilleStatut", and "voirAnalyse" for a finished run) opening its detail;
// "Aucune production." ("aucuneProduction"); "+" ("boutonNouvelleProduction"). Needs gerer_productions.
class ProductionsListScreen final : public VueObservatrice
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
    void suivre(const QString& boutiqueId);
    void afficher();
    void remplacerCorps(QWidget* corps);
    QWidget* carte(const AppProduction& production, QWidget* parent);

    std::optional<QString> m_boutiqueSuivie;
    Abonnement m_abonnement;
    QList<AppProduction> m_productions;
    std::optional<bool> m_permis;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPushButton* m_ajouter = nullptr;
};
