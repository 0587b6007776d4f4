#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/core/services/envoi_operation_stock.h"
#include "app/data/local/tables/articles_table.h"
#include "app/data/models/stock/app_repartition_lot.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class BoutonOuProgression;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QVBoxLayout;
class SearchSelectField;
class SecondaryButton;

// Goods taken out of the stock outside a sale ("Sortie rapide de stock"): the article ("champArticle"),
// the quantity ("champQuantite"), "Recalculer la suggestion de répartition" ("boutonRecalculer"), the split
// block ("blocRepartition": "titreRepartition", the suggested lines "ligneSuggeree", the box
// "caseModifierRepartition", the cards "carteLot" with "Prélever" ("champPrelever"), "totalReparti"), the
// motifs (radio buttons "motif_<value>"), "Notes" ("champNotes"), the lines "erreur" and "succes" and
// "Confirmer la sortie". Online it calls enregistrerSortieStock, offline it queues sortie_stock. Only the
// latest lot loading is applied.
class CreateSortieStockScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateSortieStockScreen)

public:
    explicit CreateSortieStockScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~CreateSortieStockScreen() override;

private:
    // One editable share of the split; the input belongs to the row's card.
    struct _LigneRepartitionSaisie {
        AppRepartitionLot part;
        AppTextField* saisie = nullptr;
    };

    static QString _cleLot(const AppRepartitionLot& part);

    void construireFormulaire(QWidget* contenu, QVBoxLayout* colonne);
    void mettreAJourEtat();
    void definirLignes(const QList<AppRepartitionLot>& parts, const QHash<QString, Nombre>& quantites);
    void viderLignes();
    void mettreAJourRepartition();
    void definirEnvoi(bool enCours);
    QString motif() const;
    Carte argumentsSortie(const QString& boutiqueId) const;

    QCoro::Task<> _charger();
    QCoro::Task<> _chargerLotsDisponibles();
    void _synchroniserRepartitionSiUnSeulLot();
    double _totalReparti() const;
    QCoro::Task<> _confirmerSortie();

    EnvoiOperationStock m_envoi;
    std::optional<bool> m_permis;
    bool m_chargement = true;
    bool m_envoiEnCours = false;
    bool m_modificationManuelle = false;
    int m_generationLots = 0;
    QString m_strategie = QStringLiteral("fefo");
    QList<ArticlesTableData> m_articles;
    std::optional<QString> m_articleId;
    QList<_LigneRepartitionSaisie> m_lignes;

    QWidget* m_pageChargement = nullptr;
    QLabel* m_restreint = nullptr;
    QWidget* m_formulaire = nullptr;
    SearchSelectField* m_article = nullptr;
    AppTextField* m_quantite = nullptr;
    SecondaryButton* m_recalculer = nullptr;
    QWidget* m_blocRepartition = nullptr;
    QLabel* m_titreRepartition = nullptr;
    QWidget* m_lignesSuggerees = nullptr;
    QCheckBox* m_caseManuelle = nullptr;
    QWidget* m_cartes = nullptr;
    QLabel* m_total = nullptr;
    QButtonGroup* m_motifs = nullptr;
    AppTextField* m_notes = nullptr;
    QLabel* m_erreur = nullptr;
    QLabel* m_succes = nullptr;
    BoutonOuProgression* m_confirmer = nullptr;
};
