#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/core/services/envoi_operation_stock.h"
#include "app/data/local/tables/articles_table.h"
#include "app/data/local/tables/emplacements_table.h"
#include "platform/state/vue_observatrice.h"
#include "platform/values/nombre.h"

class AppTextField;
class BoutonOuProgression;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SearchSelectField;

// A quantity of an article moved between two locations of the shop ("Transfert entre emplacements"): the
// article ("champArticle"), "Aucun stock disponible pour cet article." ("sansStock"), the source list
// ("champSource"), "Quantité à transférer" ("champQuantite", hint "Max : …"), the section "Lot concerné
// (optionnel)" ("sectionLot", list "champLot"), the destination ("champDestination"), the lines "erreur" and
// "succes" and "Confirmer le transfert". Online it calls enregistrerTransfertIntraBoutique, offline it
// queues transfert_intra. Only the latest stock and lot loadings are applied; choosing the destination as
// source clears the destination.
class CreateTransfertIntraScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateTransfertIntraScreen)

public:
    explicit CreateTransfertIntraScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~CreateTransfertIntraScreen() override;

private:
    void construireFormulaire(QWidget* contenu, QVBoxLayout* colonne);
    void mettreAJourEtat();
    void afficherSources();
    void afficherLots();
    void afficherDestinations();
    void choisirArticle(const QString& articleId);
    void choisirSource(const std::optional<QString>& emplacementId);
    void definirEnvoi(bool enCours);
    QCoro::Task<std::optional<Carte>> lireStock(QString boutiqueId, QString articleId);

    QCoro::Task<> _charger();
    QCoro::Task<> _chargerStockArticle(QString articleId);
    QCoro::Task<> _chargerLotsSource(QString emplacementId);
    Nombre _quantiteDisponibleSource() const;
    QString _nomEmplacement(const QString& emplacementId) const;
    QCoro::Task<> _confirmerTransfert();

    EnvoiOperationStock m_envoi;
    std::optional<bool> m_permis;
    bool m_chargement = true;
    bool m_chargementStock = false;
    bool m_envoiEnCours = false;
    int m_generationStock = 0;
    int m_generationLots = 0;
    QList<ArticlesTableData> m_articles;
    QList<EmplacementsTableData> m_emplacements;
    std::optional<QString> m_articleId;
    std::optional<QString> m_sourceId;
    std::optional<QString> m_destinationId;
    QList<std::pair<QString, Nombre>> m_stockSource;
    QList<Carte> m_lotsSource;
    std::optional<int> m_lotChoisi;

    QWidget* m_pageChargement = nullptr;
    QLabel* m_restreint = nullptr;
    QWidget* m_formulaire = nullptr;
    SearchSelectField* m_article = nullptr;
    QWidget* m_indicateurStock = nullptr;
    QLabel* m_sansStock = nullptr;
    QWidget* m_blocSource = nullptr;
    QComboBox* m_source = nullptr;
    AppTextField* m_quantite = nullptr;
    QPushButton* m_sectionLot = nullptr;
    QComboBox* m_lot = nullptr;
    SearchSelectField* m_destination = nullptr;
    QLabel* m_erreur = nullptr;
    QLabel* m_succes = nullptr;
    BoutonOuProgression* m_confirmer = nullptr;
};
