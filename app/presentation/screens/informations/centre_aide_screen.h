#pragma once

#include <QHash>
#include <QList>

#include "app/core/models/app_article_aide.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class QLabel;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;

// The readers' help centre: "recherche", then "listeArticles" (a category per top item, its articles
// below, open while searching) or "aucunArticle"; an article opens in "dialogueArticle". The same on
// both routes.
class CentreAideScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CentreAideScreen)

public:
    CentreAideScreen(Conteneur& conteneur, bool reseau, QWidget* parent = nullptr);

private:
    void construire(Lecteur& l);
    void afficherListe();
    void ouvrirArticle(const AppArticleAide& article);

    QStackedWidget* m_pages = nullptr;
    QLabel* m_erreur = nullptr;
    AppTextField* m_recherche = nullptr;
    QLabel* m_vide = nullptr;
    QTreeView* m_liste = nullptr;
    QStandardItemModel* m_modele = nullptr;
    std::optional<QString> m_audience;
    QList<AppArticleAide> m_articles;
    QHash<QString, AppArticleAide> m_parId;
};
