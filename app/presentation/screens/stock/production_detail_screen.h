#pragma once

#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include "app/data/models/app_charge.h"
#include "app/data/models/app_emplacement.h"
#include "app/data/models/app_production.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class BoutonApp;
class QLabel;
class QProgressBar;
class QVBoxLayout;

// Detail of a production run ("Détail de la production"), followed live with its linked expenses:
// "referenceProduction", "articleProduction", the chip "statutProduction", "quantitePrevue",
// "quantiteProduite", "prixRevientCalcule" (with voir_prix_achat_prp), "notesProduction", "totalDepenses",
// one "ligneDepense" per linked expense or "aucuneDepense", "associerDepense", "voirAnalyse", the error
// line "erreur" and "cloturerProduction". "Production introuvable." ("introuvable") without the run.
class ProductionDetailScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductionDetailScreen)

public:
    ProductionDetailScreen(Conteneur& conteneur, QString productionId, QWidget* parent = nullptr);
    ~ProductionDetailScreen() override;

private:
    void construire(QWidget* contenu, QVBoxLayout* colonne);
    void suivre(const QString& boutiqueId);
    void afficher();
    void afficherDepenses();
    void definirOccupe(bool occupe);
    QCoro::Task<> chargerEmplacements(QString boutiqueId);
    QCoro::Task<> resoudreNomArticle(QString boutiqueId, QString articleId);
    QCoro::Task<> _ouvrirDialogueAssocierDepense();
    QCoro::Task<> _ouvrirDialogueLierExistante(QString boutiqueId, QString uid);
    QCoro::Task<> _ouvrirDialogueNouvelleDepense(QString boutiqueId, QString uid);
    QCoro::Task<> _ouvrirDialogueCloture();
    // Runs the expense write with the busy flag; shows the success message or the error.
    QCoro::Task<> ecrireDepense(QCoro::Task<> ecriture, QString succes);

    QString m_productionId;
    std::optional<QString> m_boutiqueSuivie;
    Abonnement m_abonnementProduction;
    Abonnement m_abonnementCharges;
    bool m_pret = false;
    bool m_permisGerer = false;
    bool m_permisPrix = false;
    std::optional<AppProduction> m_production;
    QList<AppCharge> m_depenses;
    QList<AppEmplacement> m_emplacements;
    QHash<QString, QString> m_nomsArticles;
    bool m_occupe = false;
    std::optional<QString> m_erreur;

    QWidget* m_chargement = nullptr;
    QLabel* m_introuvable = nullptr;
    QWidget* m_corps = nullptr;
    QLabel* m_reference = nullptr;
    QLabel* m_article = nullptr;
    QLabel* m_statut = nullptr;
    QLabel* m_quantitePrevue = nullptr;
    QLabel* m_quantiteProduite = nullptr;
    QLabel* m_prixRevient = nullptr;
    QLabel* m_notes = nullptr;
    QLabel* m_total = nullptr;
    QWidget* m_listeDepenses = nullptr;
    BoutonApp* m_associer = nullptr;
    BoutonApp* m_analyse = nullptr;
    QLabel* m_ligneErreur = nullptr;
    BoutonApp* m_cloturer = nullptr;
    QProgressBar* m_clotureEnCours = nullptr;
};
