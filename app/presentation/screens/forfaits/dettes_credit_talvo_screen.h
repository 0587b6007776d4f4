#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "app/data/models/forfaits/app_dette_credit_talvo.h"
#include "platform/state/etat_async.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class PuceChoix;
class QLabel;
class QStackedLayout;
template <typename T> class ModeleListe;

// "Dettes de Crédit Talvo": the 200 newest debts for the super-administrator, filtered as typed on the
// debtor's name ("recherche") and by status ("filtreToutes", "filtreOuvertes", "filtreSoldees"); one card
// per debt ("carteDette", accessible name the debt id) opening its detail. "Aucune dette." ("etatListe")
// when none is left; "— Accès restreint —" ("etatDettes") for every other profile.
class DettesCreditTalvoScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DettesCreditTalvoScreen)

public:
    explicit DettesCreditTalvoScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    QWidget* construireContenu();
    void choisirStatut(const std::optional<QString>& statut);
    void afficherListe();
    QWidget* carte(const AppDetteCreditTalvo& d, QWidget* parent);

    std::optional<QString> m_statut;
    EtatAsync<QList<AppDetteCreditTalvo>> m_dettes = EtatAsync<QList<AppDetteCreditTalvo>>::chargement();
    QStackedLayout* m_pages = nullptr;
    QStackedLayout* m_pagesListe = nullptr;
    QLabel* m_etat = nullptr;
    QLabel* m_etatListe = nullptr;
    AppTextField* m_recherche = nullptr;
    PuceChoix* m_toutes = nullptr;
    PuceChoix* m_ouvertes = nullptr;
    PuceChoix* m_soldees = nullptr;
    ModeleListe<AppDetteCreditTalvo>* m_modele = nullptr;
};
