#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/local/tables/articles_table.h"
#include "app/data/local/tables/emplacements_table.h"
#include "platform/state/vue_observatrice.h"

class BoutonOuProgression;
class ExtensibleCatalogField;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SearchSelectField;

// A new inventory ("Nouvel inventaire"): the kinds "Complet", "Partiel", "Sporadique" (chips "type_<value>"),
// for "partiel" the location ("champEmplacement") and category ("champCategorie") filters, for "sporadique"
// the article ("champArticle"); the error line "erreur" and "Créer et démarrer le comptage". Reads the
// chosen articles' stock documents one after the other, then opens the counting in place of this screen.
class CreateInventaireScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateInventaireScreen)

public:
    explicit CreateInventaireScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~CreateInventaireScreen() override;

private:
    void construireFormulaire(QWidget* contenu, QVBoxLayout* colonne);
    void mettreAJourEtat();
    void definirCreation(bool enCours);
    QCoro::Task<> charger();
    QCoro::Task<> creer();

    QString m_type = QStringLiteral("complet");
    std::optional<QString> m_emplacementId;
    std::optional<QString> m_categorieId;
    std::optional<QString> m_articleId;
    QList<ArticlesTableData> m_articles;
    bool m_chargement = true;
    bool m_creation = false;
    bool m_pret = false;

    QWidget* m_pageChargement = nullptr;
    QWidget* m_formulaire = nullptr;
    QList<QPushButton*> m_puces;
    QWidget* m_blocPartiel = nullptr;
    SearchSelectField* m_emplacement = nullptr;
    ExtensibleCatalogField* m_categorie = nullptr;
    SearchSelectField* m_article = nullptr;
    QLabel* m_erreur = nullptr;
    BoutonOuProgression* m_creer = nullptr;
};
