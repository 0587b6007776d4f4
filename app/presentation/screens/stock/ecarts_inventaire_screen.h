#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/local/tables/operations_en_attente_table.h"
#include "app/data/models/boutique/app_employe.h"
#include "app/data/models/stock/app_inventaire.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;
class BoutonApp;

// Gaps of an inventory ("Écarts d'inventaire"), followed live with its queued validation: the pending
// banner "bandeauAttente", the failure box "boiteEchec" ("messageEchec"), the validated box "boiteValidee"
// ("lignesComptees", "nombreEcarts", "valorisationTotale") with "exporterRapport" and "partagerRapport",
// one card per line ("carteLigne": "nomLigne", "quantitesLigne", "ecartLigne"), the error line "erreur" and
// "validerInventaire", offered only for an "en_cours" inventory without a validation waiting or running.
// Online, a validation is written and read back 3 seconds later to learn whether the backend refused it;
// offline it is queued. The report is stored under the inventory, its address kept, and printed; a share
// stores nothing.
class EcartsInventaireScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EcartsInventaireScreen)

public:
    EcartsInventaireScreen(Conteneur& conteneur, QString inventaireId, QWidget* parent = nullptr);
    ~EcartsInventaireScreen() override;

private:
    struct CarteLigne {
        QWidget* carte = nullptr;
        QLabel* nom = nullptr;
        QLabel* quantites = nullptr;
        QLabel* ecart = nullptr;
    };

    void construire(QWidget* contenu, QVBoxLayout* colonne);
    void suivre(const QString& boutiqueId);
    void afficher();
    void afficherValidee(const AppInventaire& inventaire);
    void afficherLignes(const AppInventaire& inventaire);
    void definirOccupe(bool occupe);
    void definirErreur(std::optional<QString> erreur);

    QCoro::Task<> chargerEmployes(QString boutiqueId);
    QCoro::Task<> valider();
    QCoro::Task<> validerEnLigne(QString boutiqueId, QString uid, AppInventaire inventaire);
    QCoro::Task<> mettreEnFile(QString boutiqueId, QString uid, AppInventaire inventaire);
    QCoro::Task<QByteArray> construireRapport(QString boutiqueId, AppInventaire inventaire);
    // What is done with the report's bytes (shop id, inventory id, bytes).
    using SuiteRapport = std::function<QCoro::Task<>(QString, QString, QByteArray)>;
    // Builds the report of the inventory shown and hands it on, busy meanwhile; a failure shows the prefix
    // and the error.
    QCoro::Task<> avecRapport(QString prefixeErreur, SuiteRapport suite);
    QCoro::Task<> stockerEtImprimerRapport(QString boutiqueId, QString inventaireId, QByteArray pdf);
    QCoro::Task<> _genererRapport();
    QCoro::Task<> _partagerRapport();

    QString m_inventaireId;
    std::optional<QString> m_boutiqueSuivie;
    Abonnement m_abonnementInventaires;
    Abonnement m_abonnementFile;
    std::optional<bool> m_permisVoir;
    bool m_permisValider = false;
    bool m_listeRecue = false;
    std::optional<AppInventaire> m_inventaire;
    std::optional<OperationsEnAttenteTableData> m_validationEnFile;
    QList<AppEmploye> m_employes;
    bool m_employesLus = false; // the report names its author only once they are read
    bool m_occupe = false;
    std::optional<QString> m_erreur;

    QWidget* m_chargement = nullptr;
    QLabel* m_restreint = nullptr;
    QLabel* m_introuvable = nullptr;
    QWidget* m_corps = nullptr;
    QLabel* m_bandeauAttente = nullptr;
    QWidget* m_boiteEchec = nullptr;
    QLabel* m_messageEchec = nullptr;
    QWidget* m_boiteValidee = nullptr;
    QLabel* m_lignesComptees = nullptr;
    QLabel* m_nombreEcarts = nullptr;
    QLabel* m_valorisation = nullptr;
    QWidget* m_actionsRapport = nullptr;
    QProgressBar* m_rapportOccupe = nullptr;
    QLabel* m_titreDetail = nullptr;
    QVBoxLayout* m_colonneLignes = nullptr;
    QList<CarteLigne> m_cartes;
    QLabel* m_ligneErreur = nullptr;
    BoutonApp* m_boutonValider = nullptr;
    QProgressBar* m_validationOccupee = nullptr;
};
