#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>

#include "app/core/models/app_article_aide.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QToolButton;
class QTreeView;

// The administrators' help-centre editor: "exporterJson" and "importerJson" in the bar, "recherche",
// "messageImport", then "listeArticles" ("Catégorie (n)" sections, closed at first, each row its title and
// "Actif"/"Inactif") or "aucunArticle"; "ajouterArticle" and a row open the article dialog. A failed list
// shows "erreurArticles" and "reessayerArticles", which reads it again.
class GestionCentreAideScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GestionCentreAideScreen)

public:
    explicit GestionCentreAideScreen(Conteneur& conteneur, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    void construire(Lecteur& l);
    void afficherListe();
    QCoro::Task<> ouvrirDialogue(std::optional<AppArticleAide> article);
    QCoro::Task<> exporter();
    QCoro::Task<> importer();

    QStackedWidget* m_pages = nullptr;
    QLabel* m_erreur = nullptr;
    AppTextField* m_recherche = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_vide = nullptr;
    QTreeView* m_liste = nullptr;
    QStandardItemModel* m_modele = nullptr;
    QPushButton* m_ajouter = nullptr;
    QList<AppArticleAide> m_articles;
    QHash<QString, AppArticleAide> m_parId;
    QSet<QString> m_ouvertes; // categories the user opened
};
