#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QSet>

#include "app/data/models/reference/app_devise.h"
#include "app/domain/entities/app_pays.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class BoutonOuProgression;
class CatalogueRacineField;
class QComboBox;
class QLabel;
class QProgressBar;
class QStackedWidget;

// The shop creation form: "champNom", the sector picker "champSecteur", "listePays", "champRegion",
// "champVille", "champAdresse", "listeDevises" (with "chargementDevises" while no active currency is
// known), "listeLangues", "champCodeParrainage", the error line "erreur" and "boutonPrincipal". The
// new shop becomes the active shop, an optional sponsor code goes to associerParrainage, then the
// dashboard opens. The bar's "boutonDeconnexion" signs out and leads to /login.
class CreateShopScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateShopScreen)

public:
    explicit CreateShopScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    QCoro::Task<> creerLaBoutique();
    std::optional<AppPays> paysEffectif() const;
    QString langueEffective() const;
    QString deviseEffective() const;
    void afficherChoix();
    void definirOccupe(bool occupe);

    AppTextField* m_nom = nullptr;
    CatalogueRacineField* m_secteur = nullptr;
    QComboBox* m_listePays = nullptr;
    AppTextField* m_region = nullptr;
    AppTextField* m_ville = nullptr;
    AppTextField* m_adresse = nullptr;
    QComboBox* m_listeDevises = nullptr;
    QProgressBar* m_chargementDevises = nullptr;
    QStackedWidget* m_placeDevises = nullptr;
    QComboBox* m_listeLangues = nullptr;
    AppTextField* m_codeParrainage = nullptr;
    QLabel* m_erreur = nullptr;
    BoutonOuProgression* m_action = nullptr;

    QList<AppPays> m_pays;
    QList<AppDevise> m_devisesActives;
    QSet<QString> m_codesDevisesActives;
    std::optional<QString> m_secteurId;
    std::optional<QString> m_paysCode;
    std::optional<QString> m_deviseCode;
    std::optional<QString> m_langue;
    bool m_occupe = false;
    Abonnement m_secteurs;
    Abonnement m_devises;
};
