#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/app_charge.h"
#include "app/data/models/app_prestation.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class BoutonApp;
class QLabel;
class QProgressBar;
class QVBoxLayout;

// Detail of a service job ("Détail de la prestation"), followed live with its linked expenses: the chip
// "statutPrestation" (the stored status), "voirVente", "notesPrestation", "totalDepenses", one
// "ligneDepense" per linked expense or "aucuneDepense", "associerDepense" (running job, gerer_prestations),
// "voirAnalyse" (finished job), the error line "erreur" and "cloturerPrestation" or the busy indicator
// "occupe". "Prestation introuvable." ("introuvable") without the job.
class PrestationDetailScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrestationDetailScreen)

public:
    PrestationDetailScreen(Conteneur& conteneur, QString prestationId, QWidget* parent = nullptr);
    ~PrestationDetailScreen() override;

private:
    void construire(QWidget* contenu, QVBoxLayout* colonne);
    void suivre(const QString& boutiqueId);
    void afficher();
    void afficherDepenses();
    void definirOccupe(bool occupe);
    QCoro::Task<> _ouvrirDialogueAssocierDepense();
    QCoro::Task<> _ouvrirDialogueNouvelleDepense(QString boutiqueId, QString uid);
    QCoro::Task<> _ouvrirDialogueLierExistante(QString boutiqueId, QString uid);
    QCoro::Task<> _confirmerCloture();
    // Runs the expense write with the busy flag; shows the success message or keeps the error.
    QCoro::Task<> ecrireDepense(QCoro::Task<> ecriture, QString succes);

    QString m_prestationId;
    std::optional<QString> m_boutiqueSuivie;
    Abonnement m_abonnementPrestation;
    Abonnement m_abonnementCharges;
    bool m_pret = false;
    bool m_permisGerer = false;
    std::optional<AppPrestation> m_prestation;
    QList<AppCharge> m_depenses;
    bool m_occupe = false;
    std::optional<QString> m_erreur;

    QWidget* m_chargement = nullptr;
    QLabel* m_introuvable = nullptr;
    QWidget* m_corps = nullptr;
    QLabel* m_statut = nullptr;
    QLabel* m_notes = nullptr;
    QLabel* m_total = nullptr;
    QWidget* m_listeDepenses = nullptr;
    BoutonApp* m_associer = nullptr;
    BoutonApp* m_analyse = nullptr;
    QLabel* m_ligneErreur = nullptr;
    BoutonApp* m_cloturer = nullptr;
    QProgressBar* m_clotureEnCours = nullptr;
};
