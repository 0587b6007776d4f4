#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include "app/data/models/reference/migration_pays.h"
#include "app/domain/entities/app_pays.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class CorpsReferentiel;
class PaysRepository;
class QDialog;
class QLabel;
class QPushButton;
struct SaisiePays;

// The administrators' country referential, live: a progress indicator ("chargement") until the first
// list, the stream's failure alone ("erreur"), else the seeding button ("initialiser"), for the
// super-administrator the migration controls ("simuler", "voirResultat", "appliquer", "erreurSimulation"
// with "reessayer", "erreurApplication"), the screen's error ("erreurEcran") and information
// ("information"), then one row per country ("lignePays": "titrePays", "sousTitreCarte",
// "badgeStatut") or "aucunPays". The add button ("ajouter"), the seeding and the rows need a
// signed-in user and no seeding or save under way.
class PaysScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaysScreen)

public:
    explicit PaysScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    // The dialog open on the screen (a test seam), else null.
    QDialog* dialogue() const;

private:
    // The dialog open on the screen until it finishes.
    void retenirDialogue(QDialog* dialogue);
    void afficher();
    bool peutModifier() const;
    QCoro::Task<> semer();
    QCoro::Task<> ouvrirDialoguePays(std::optional<AppPays> pays);
    QCoro::Task<> enregistrer(bool creation, SaisiePays saisie);
    QCoro::Task<> simuler();
    QCoro::Task<> montrerSimulation(SimulationMigrationPays simulation);
    QCoro::Task<> appliquer();

    std::shared_ptr<PaysRepository> m_depot;
    Abonnement m_abonnement;
    std::optional<QList<AppPays>> m_pays;
    std::optional<QString> m_erreurFlux;
    std::optional<QString> m_uid;
    bool m_supraAdmin = false;
    bool m_occupe = false;
    std::optional<QString> m_erreur;
    std::optional<QString> m_information;
    bool m_simulation = false;
    std::optional<QString> m_erreurSimulation;
    std::optional<SimulationMigrationPays> m_derniereSimulation;
    bool m_application = false;
    std::optional<QString> m_erreurApplication;
    QPointer<QDialog> m_dialogue;
    QPushButton* m_ajouter = nullptr;
    CorpsReferentiel* m_corps = nullptr;
    QPushButton* m_initialiser = nullptr;
    QPushButton* m_simuler = nullptr;
    QPushButton* m_voirResultat = nullptr;
    QPushButton* m_appliquer = nullptr;
    QLabel* m_texteErreurSimulation = nullptr;
    QPushButton* m_reessayer = nullptr;
    QLabel* m_texteErreurApplication = nullptr;
    QLabel* m_texteErreur = nullptr;
    QLabel* m_texteInformation = nullptr;
};
