#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/local/tables/articles_table.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class QLabel;
class QProgressBar;
class QWidget;
class SearchSelectField;
class PrimaryButton;

// Start form of a production run ("Lancer une production"): "champReference", the picker of the shop's
// active physical articles "champArticle", "champQuantitePrevue", "champNotes", the error line "erreur"
// and "lancerProduction". A started run replaces the form by its detail. Needs gerer_productions.
class CreateProductionScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateProductionScreen)

public:
    explicit CreateProductionScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~CreateProductionScreen() override;

private:
    void afficher();
    QCoro::Task<> charger(QString boutiqueId);
    QCoro::Task<> _lancer();

    std::optional<bool> m_permis;
    bool m_chargement = true;
    bool m_chargementDemande = false;
    bool m_enregistrement = false;
    std::optional<QString> m_articleId;
    QList<ArticlesTableData> m_articles;

    QWidget* m_pageChargement = nullptr;
    QLabel* m_restreint = nullptr;
    QWidget* m_formulaire = nullptr;
    QLabel* m_titre = nullptr;
    AppTextField* m_reference = nullptr;
    SearchSelectField* m_article = nullptr;
    AppTextField* m_quantite = nullptr;
    AppTextField* m_notes = nullptr;
    QLabel* m_erreur = nullptr;
    PrimaryButton* m_lancer = nullptr;
    QProgressBar* m_indicateur = nullptr;
};
