#pragma once

#include <optional>

#include <QPointer>

#include "app/data/models/stock/app_emplacement.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class BoutonOuProgression;
class QLabel;
class QVBoxLayout;

// The location form: creates a location ("Nouvel emplacement") or, given one, edits it ("Modifier
// l'emplacement"). Fields "champSite", "champWarehouse", "champLocationNum", "champBay", "champRow",
// "champTier", "champBin", "champCapacite"; the error line "erreur"; the button "boutonPrincipal". Without
// creer_modifier_emplacement only the title and "— Accès restreint —" ("accesRestreint"). Closes after a
// successful save ("Enregistré, sera synchronisé dès le retour de connexion." first when offline).
class CreateEmplacementScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateEmplacementScreen)

public:
    CreateEmplacementScreen(Conteneur& conteneur,
                            std::optional<AppEmplacement> emplacement = std::nullopt,
                            QWidget* parent = nullptr);
    ~CreateEmplacementScreen() override;

private:
    void construireFormulaire(QWidget* contenu, QVBoxLayout* colonne);
    void definirEnregistrement(bool enCours);
    QCoro::Task<> valider();

    std::optional<AppEmplacement> m_emplacement;
    QPointer<QWidget> m_formulaire;
    QLabel* m_restreint = nullptr;
    QWidget* m_chargement = nullptr;
    AppTextField* m_site = nullptr;
    AppTextField* m_warehouse = nullptr;
    AppTextField* m_locationNum = nullptr;
    AppTextField* m_bay = nullptr;
    AppTextField* m_row = nullptr;
    AppTextField* m_tier = nullptr;
    AppTextField* m_bin = nullptr;
    AppTextField* m_capacite = nullptr;
    QLabel* m_erreur = nullptr;
    BoutonOuProgression* m_action = nullptr;
    bool m_enregistrement = false;
};
