#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/core/services/envoi_operation_stock.h"
#include "app/data/local/tables/articles_table.h"
#include "app/data/local/tables/emplacements_table.h"
#include "app/data/local/tables/fournisseurs_table.h"
#include "platform/state/vue_observatrice.h"
#include "platform/values/nombre.h"

class AppTextField;
class BoutonOuProgression;
class DepensesAssociees;
class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SearchSelectField;
class SecondaryButton;

// Goods entering the stock without a purchase order ("Entrée rapide de stock"): the article
// ("champArticle"), the quantity ("champQuantite"), the destination ("champEmplacement"), the payment mode
// (radio buttons "mode_<value>"), the linked expenses ("totalDepenses", rows "ligneDepense" with
// "retirerDepense", the button "boutonAssocierDepense"), for holders of the price permission the price
// ("champPrixAchat") and supplier ("champFournisseur") overrides, the section "sectionTracabilite"
// ("champNumLot", "champNumSerie", the expiry tile "tuileExpiration", "champNumeroBl", "champNotes"), the
// lines "erreur" and "succes", and "Enregistrer". Online it calls enregistrerEntreeRapide, offline it queues
// entree_rapide. Also shown inside the sale screen's dialog, with the line's article and a callback run after
// each recorded entry. A failed load shows "erreurChargement" with "Réessayer" ("boutonReessayer").
class CreateEntreeRapideScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateEntreeRapideScreen)

public:
    CreateEntreeRapideScreen(Conteneur& conteneur,
                             std::optional<QString> articlePreselectionne = std::nullopt,
                             std::function<void()> surEnregistrement = {},
                             QWidget* parent = nullptr);
    ~CreateEntreeRapideScreen() override;

private:
    void construireFormulaire(QWidget* contenu, QVBoxLayout* colonne);
    void construireTracabilite(QWidget* contenu, QVBoxLayout* colonne);
    void mettreAJourEtat();
    void mettreAJourChoix();
    void afficherExpiration();
    void definirEnvoi(bool enCours);
    void reinitialiser();
    Carte argumentsEntree(const QString& boutiqueId, const Nombre& quantite, bool permisPrix) const;
    QString modePaiement() const;

    QCoro::Task<> _charger();
    void _surSelectionArticle(const QString& articleId);
    QCoro::Task<> _choisirDateExpiration();
    QCoro::Task<> _valider(bool permisPrix);

    std::function<void()> m_surEnregistrement;
    EnvoiOperationStock m_envoi;
    std::optional<bool> m_permis;
    bool m_permisPrix = false;
    bool m_chargement = true;
    bool m_envoiEnCours = false;

    QList<ArticlesTableData> m_articles;
    QList<EmplacementsTableData> m_emplacements;
    QList<FournisseursTableData> m_fournisseurs;
    std::optional<QString> m_articleId;
    std::optional<QString> m_emplacementId;
    std::optional<QString> m_fournisseurId;
    std::optional<QDate> m_expiration;

    QWidget* m_pageChargement = nullptr;
    QLabel* m_restreint = nullptr;
    QWidget* m_echecChargement = nullptr;
    QLabel* m_texteEchecChargement = nullptr;
    QWidget* m_formulaire = nullptr;
    SearchSelectField* m_article = nullptr;
    AppTextField* m_quantite = nullptr;
    SearchSelectField* m_emplacement = nullptr;
    QButtonGroup* m_modes = nullptr;
    DepensesAssociees* m_depenses = nullptr;
    QWidget* m_blocPrix = nullptr;
    AppTextField* m_prixAchat = nullptr;
    SearchSelectField* m_fournisseur = nullptr;
    QPushButton* m_sectionTracabilite = nullptr;
    QWidget* m_tracabilite = nullptr;
    AppTextField* m_numLot = nullptr;
    AppTextField* m_numSerie = nullptr;
    QPushButton* m_tuileExpiration = nullptr;
    AppTextField* m_numeroBl = nullptr;
    AppTextField* m_notes = nullptr;
    QLabel* m_erreur = nullptr;
    QLabel* m_succes = nullptr;
    BoutonOuProgression* m_enregistrer = nullptr;
};
