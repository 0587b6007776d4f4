#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include "app/data/models/app_secteur_activite.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class CorpsReferentiel;
class DialogueSecteurActivite;
class QPushButton;
class SecteurActiviteRepository;

// The administrators' list of activity sectors, live: the screen's error alone ("erreur") when there
// is one, a progress indicator ("chargement") while the list is empty, else a thin bar
// ("enregistrementEnCours") while a save runs and one card per sector ("carteSecteur"). With a
// signed-in user, the first build seeds an empty referential, the bar's add button ("ajouter") and the
// cards open the creation and edition dialog, and the dialog's confirmation saves the sector.
class SecteursActiviteScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SecteursActiviteScreen)

public:
    explicit SecteursActiviteScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    // The dialog while it is open (a test seam), else null.
    DialogueSecteurActivite* dialogue() const;

private:
    void recevoir(const QList<AppSecteurActivite>& secteurs);
    void afficher();
    bool peutModifier() const;
    QCoro::Task<> ouvrirDialogue(std::optional<AppSecteurActivite> secteur);
    QCoro::Task<> enregistrer(std::optional<AppSecteurActivite> secteur, QString nom, QString statut);

    std::shared_ptr<SecteurActiviteRepository> m_depot;
    Abonnement m_abonnement;
    QList<AppSecteurActivite> m_secteurs;
    std::optional<QString> m_uid;
    std::optional<QString> m_erreur;
    bool m_enregistrement = false;
    bool m_semisLance = false;
    QPointer<DialogueSecteurActivite> m_dialogue;
    QPushButton* m_ajouter = nullptr;
    CorpsReferentiel* m_corps = nullptr;
};
