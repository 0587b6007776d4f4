#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/local/tables/articles_table.h"
#include "app/data/models/achats/app_bon_commande.h"
#include "app/data/models/achats/app_fournisseur.h"
#include "app/data/models/achats/app_reception.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"
#include "platform/ui/dialogues.h"

class AppTextField;
class QLabel;
class QVBoxLayout;
class SearchSelectField;

// The purchase-order editor: a new order ("Nouveau bon de commande") or the stored order given. Supplier
// ("champFournisseur"), line cards ("carteLigne", with "modifierLigne" and "supprimerLigne"), "Ajouter un
// article" ("ajouterArticle"), the total ("totalBonCommande"), "Notes" ("champNotes"), the error line
// ("erreur"), for a stored order "Voir le PDF" ("voirPdf") and the share button ("partagerPdf"), and the
// action buttons by status and permission ("enregistrerBrouillon", "confirmer", "receptionner",
// "annulerBonCommande"). An order that is no longer a draft is read-only, with its
// receptions ("receptionsAssociees") once goods came. Closes after a save, a confirmation or a
// cancellation.
class CreateBonCommandeScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateBonCommandeScreen)

public:
    CreateBonCommandeScreen(Conteneur& conteneur,
                            std::optional<AppBonCommande> bc = std::nullopt,
                            QWidget* parent = nullptr);
    ~CreateBonCommandeScreen() override;

    const QString& documentId() const { return m_documentId; }
    bool occupe() const { return m_occupe; }

private:
    bool lectureSeule() const { return m_bc && m_bc->statut != AppBonCommande::brouillon; }
    bool permis(const QString& action, const QString& module) const;
    QCoro::Task<> charger();
    void construireFormulaire();
    void afficherLignes();
    void afficherReceptions(const std::optional<QList<AppReception>>& receptions);
    void afficherActions();
    void definirErreur(const std::optional<QString>& erreur);
    void definirOccupe(bool occupe);
    QCoro::Task<> editerLigne(std::optional<int> rang);
    QCoro::Task<> enregistrer();
    QCoro::Task<> confirmer();
    QCoro::Task<> annuler();
    QCoro::Task<> changerStatut(OptionsConfirmation options, bool confirmation);
    // The stored order's PDF; each read it needs falls back to its default after 5 seconds.
    QCoro::Task<QByteArray> construirePdf();
    QCoro::Task<> voirPdf();
    QCoro::Task<> partagerPdf();

    std::optional<AppBonCommande> m_bc;
    QString m_documentId;
    std::optional<QString> m_fournisseurId;
    QList<AppLigneBonCommande> m_lignes;
    QList<AppFournisseur> m_fournisseurs;
    QList<ArticlesTableData> m_articles;
    bool m_occupe = false;
    Abonnement m_receptions;

    QVBoxLayout* m_colonne = nullptr;
    QWidget* m_contenu = nullptr;
    QWidget* m_chargement = nullptr;
    SearchSelectField* m_fournisseur = nullptr;
    QVBoxLayout* m_zoneLignes = nullptr;
    QVBoxLayout* m_zoneReceptions = nullptr;
    QVBoxLayout* m_zoneActions = nullptr;
    QWidget* m_ajouter = nullptr;
    QLabel* m_total = nullptr;
    AppTextField* m_notes = nullptr;
    QLabel* m_erreur = nullptr;
};
