#pragma once

#include <memory>

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/core/models/app_article_aide.h"
#include "platform/state/conteneur.h"
#include "platform/state/flux.h"

class BaseDocuments;
class Carte;

// What a create or an edit of an article writes.
struct SaisieArticleAide {
    QString categorie;
    QString contenu;
    QStringList motsCles;
    Nombre ordre;
    QStringList publicCible;
    QString titre;
};

// The help articles (`articles_aide`, ids drawn on the device). Both streams sort by ordre on the device
// and fail when a document cannot be read; the writes carry date_maj (server time) and appareil_id and
// raise the backend's error. The database must outlive it.
class ArticleAideRepository final
{
public:
    explicit ArticleAideRepository(BaseDocuments& documents);

    Flux<QList<AppArticleAide>> ecouterArticlesActifs() const;
    Flux<QList<AppArticleAide>> ecouterTousLesArticles() const;

    // Active.
    QCoro::Task<> creerArticle(SaisieArticleAide saisie);
    QCoro::Task<> modifierArticle(bool actif, QString id, SaisieArticleAide saisie);
    // One new article per item of the JSON form, in one batch; the number written. An item whose known key
    // holds a value of the wrong kind fails the whole import before anything is written.
    QCoro::Task<int> importerArticles(QList<Carte> elements);

private:
    BaseDocuments& m_documents;
};

extern const Provider<std::shared_ptr<ArticleAideRepository>> articleAideRepositoryProvider;
