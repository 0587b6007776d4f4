#pragma once

#include <optional>

#include <QDialog>
#include <QList>

#include "app/data/local/tables/articles_table.h"
#include "app/data/models/achats/app_ligne_bon_commande.h"

class AppTextField;
class QLabel;
class SearchSelectField;

// "Ajouter un article" / "Modifier la ligne": the article ("champArticle", physical articles by name and
// barcode), "Quantité" ("champQuantite"), "Prix d'achat unitaire" ("champPrix", filled from the article's
// main purchase price while empty) and the error line ("erreurDialogue"). "Valider" checks the article,
// a quantity above 0 and a price of 0 or more, in that order.
class DialogueLigneBonCommande final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueLigneBonCommande)

public:
    DialogueLigneBonCommande(QList<ArticlesTableData> articles,
                             std::optional<AppLigneBonCommande> ligne,
                             QWidget* parent = nullptr);

    // The line made by a confirmed dialog.
    const std::optional<AppLigneBonCommande>& ligne() const { return m_resultat; }

private:
    void choisirArticle(const QString& id);
    void valider();

    QList<ArticlesTableData> m_articles;
    std::optional<QString> m_articleId;
    std::optional<AppLigneBonCommande> m_resultat;
    SearchSelectField* m_article = nullptr;
    AppTextField* m_quantite = nullptr;
    AppTextField* m_prix = nullptr;
    QLabel* m_erreur = nullptr;
};
