#pragma once

#include <optional>

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>

#include "app/data/models/reseau/app_admin_monitoring.h"
#include "platform/cloud/instantanes.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class PuceChoix;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class VueListeCartes;
template <typename T> class ModeleListe;

// Every shop of the platform for the operators, 25 by name order at a time: "champRecherche" (untrimmed,
// lower-cased, in the name or the sponsor id), the status chips ("filtreTous", "filtreActif",
// "filtreInactif"), the rows ("boutique_<id>") or "Aucune boutique." ("aucuneBoutique"), then "Charger plus"
// ("chargerPlus") or the page indicator ("chargementPage"), nothing at the end. A failed page read shows
// "Erreur : " ("erreurBoutiques") with "Réessayer" ("reessayerBoutiques"). A row opens the shop's sheet.
class ToutesLesBoutiquesScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToutesLesBoutiquesScreen)

public:
    explicit ToutesLesBoutiquesScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~ToutesLesBoutiquesScreen() override;

    QList<AppBoutiqueMonitoring> _boutiquesFiltrees() const;

private:
    QCoro::Task<> _chargerPage();
    void _voirDetail(const AppBoutiqueMonitoring& boutique);
    void afficher();
    QWidget* ligne(const AppBoutiqueMonitoring& boutique, QWidget* parent);

    QList<AppBoutiqueMonitoring> m_boutiques;
    std::optional<InstantaneDocument> m_curseur;
    bool m_premierChargement = true;
    bool m_chargementPage = false;
    bool m_fin = false;
    QString m_recherche;
    std::optional<QString> m_filtreStatut;
    std::optional<QString> m_erreur;

    QStackedLayout* m_pages = nullptr;
    AppTextField* m_champRecherche = nullptr;
    QList<PuceChoix*> m_puces;
    QLabel* m_messageErreur = nullptr;
    QPushButton* m_reessayer = nullptr;
    QLabel* m_aucune = nullptr;
    ModeleListe<AppBoutiqueMonitoring>* m_modele = nullptr;
    VueListeCartes* m_liste = nullptr;
    QPushButton* m_chargerPlus = nullptr;
    QProgressBar* m_indicateurPage = nullptr;
};

// The sheet of one shop: its nine lines and, for the super-administrator, its on-site switch. A modal
// dialog opening at 60 % of the window's height, resizable up to 90 %, scrolling its content.
class DetailBoutiqueSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailBoutiqueSheet)

public:
    DetailBoutiqueSheet(Conteneur& conteneur, const AppBoutiqueMonitoring& boutique, QWidget* parent);
};
