#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include "app/data/models/app_devise.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class CorpsReferentiel;
class DeviseRepository;
class DialogueDevise;
class QPushButton;

// The administrators' list of currencies, live: the screen's error alone ("erreur") when there is
// one, a progress indicator ("chargement") while the list is empty, else a thin bar
// ("enregistrementEnCours") while a save runs and one card per currency ("carteDevise": "titreDevise",
// "sousTitreCarte", "badgeStatut"). With a signed-in user, the first build seeds an empty referential,
// the bar's add button ("ajouter") and the cards open the creation and edition dialog, and the
// dialog's confirmation saves the currency.
class DevisesScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DevisesScreen)

public:
    explicit DevisesScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    // The dialog while it is open (a test seam), else null.
    DialogueDevise* dialogue() const;

private:
    void recevoir(const QList<AppDevise>& devises);
    void afficher();
    bool peutModifier() const;
    QCoro::Task<> ouvrirDialogue(std::optional<AppDevise> devise);

    std::shared_ptr<DeviseRepository> m_depot;
    Abonnement m_abonnement;
    QList<AppDevise> m_devises;
    std::optional<QString> m_uid;
    std::optional<QString> m_erreur;
    bool m_enregistrement = false;
    bool m_semisLance = false;
    QPointer<DialogueDevise> m_dialogue;
    QPushButton* m_ajouter = nullptr;
    CorpsReferentiel* m_corps = nullptr;
};
