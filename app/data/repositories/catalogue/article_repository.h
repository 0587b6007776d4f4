#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/data/local/tables/articles_table.h"
#include "app/data/local/tables/stocks_table.h"
#include "app/data/models/catalogue/app_article.h"
#include "platform/state/flux.h"
#include "platform/values/erreur.h"
#include "platform/values/nombre.h"

class AppDatabase;
class BaseDocuments;
class Horloge;
class OfflineAwareWriteService;

// The cost of a combination from its components' current costs.
struct AppResultatPrfCombinaison {
    Nombre prf;
    Nombre marge; // the sale price minus prf
    QStringList idsIntrouvables;
};

// A supplier found by recupererFournisseurParDefaut.
struct AppFournisseurResume {
    QString id;
    QString raisonSociale;
};

// The optional blocks and flags of an article write; a block that the type does not call for is dropped.
struct BlocsArticle {
    std::optional<AppArticleConfigStock> configStock;
    std::optional<AppArticleConfigAchat> configAchat;
    std::optional<AppArticleConfigService> configService;
    std::optional<QList<Carte>> composants;
    std::optional<Nombre> dureeLocation;
    std::optional<QString> uniteDureeLocation;
    bool estLocation = false;
    bool estForfait = false;
};

// attendreMiseAJourArticle found no later modification in time.
class ErreurDelaiArticle : public Erreur
{
public:
    using Erreur::Erreur;
};

// The single way the application creates, modifies and reads the shop's articles. Writes go through the
// offline-aware writer; reads come from the backend (ecouterArticles) or from the cache (…Adaptatif).
// Every operation takes the shop id. Stateless.
class ArticleRepository final
{
public:
    ArticleRepository(BaseDocuments& documents,
                      std::shared_ptr<OfflineAwareWriteService> ecriture,
                      std::shared_ptr<AppDatabase> database);

    // The id the article was stored under. The general block's ref is replaced by a new "ART-" reference.
    // cacheEnLigne: online, the cached row is written too, so that the article is found at once.
    QCoro::Task<QString> creerArticle(QString auteurUid,
                                      QString boutiqueId,
                                      std::optional<QString> idReserve,
                                      AppArticleInfosGenerales infosGenerales,
                                      QString type,
                                      BlocsArticle blocs = {},
                                      bool cacheEnLigne = false);
    // Each block replaced whole; the backend's type is left as it is, the cached row and the queued data
    // keep the given type.
    QCoro::Task<> modifierArticle(QString articleId,
                                  QString auteurUid,
                                  QString boutiqueId,
                                  AppArticleInfosGenerales infosGenerales,
                                  std::optional<Horodatage> modifTimestamp,
                                  QString type,
                                  BlocsArticle blocs = {});
    // A new document id of the shop's articles (nothing is written).
    QString genererIdArticle(const QString& boutiqueId) const;

    // boutiques/{boutiqueId}/articles, one list of records per snapshot; a document that is not an
    // article (a field of another type) is logged and left out.
    Flux<QList<AppArticle>> ecouterArticles(const QString& boutiqueId) const;
    // The shop's cached rows, in the cache's order.
    Flux<QList<ArticlesTableData>> ecouterArticlesAdaptatif(const QString& boutiqueId) const;
    // The article's cached stock row, none without one.
    Flux<std::optional<StocksTableData>> ecouterStockArticleAdaptatif(const QString& articleId) const;

    // Ends on the first snapshot of the article whose modif_timestamp is later than apres; throws
    // ErreurDelaiArticle "Délai dépassé pour <id>" when none came within limite on that clock (which
    // must outlive the wait).
    QCoro::Task<> attendreMiseAJourArticle(QString articleId,
                                           QString boutiqueId,
                                           Horodatage apres,
                                           const Horloge& horloge,
                                           std::chrono::milliseconds limite = std::chrono::seconds(15)) const;
    // Removes the lots of the stock document whose qte is 0 or less (or missing), in one transaction;
    // the number removed, 0 without a stock document (nothing is written then).
    QCoro::Task<int> nettoyerLotsVides(QString articleId, QString boutiqueId) const;
    // The supplier named exactly "Fournisseur par défaut", or none.
    QCoro::Task<std::optional<AppFournisseurResume>> recupererFournisseurParDefaut(QString boutiqueId) const;

    // Test seam: called in nettoyerLotsVides after each read of the stock document, before its write.
    static void definirApresLectureLotsPourTests(std::function<void()> action);

private:
    Carte construireData(const QString& auteurUid,
                         const AppArticleInfosGenerales& infosGenerales,
                         const QString& type,
                         const BlocsArticle& blocs) const;
    QString genererRef() const;
    QCoro::Task<> ecrireLocal(QString boutiqueId, QString articleId, Carte donnees);

    BaseDocuments& m_documents;
    std::shared_ptr<OfflineAwareWriteService> m_ecriture;
    std::shared_ptr<AppDatabase> m_database;
};

// Sums each component's prf_enc (from its row's config_achat_json) times its quantity; components
// without a row are listed as missing, missing prices and quantities count as 0.
AppResultatPrfCombinaison calculerPrfCombinaison(const QList<ArticlesTableData>& lignes,
                                                 const QList<Carte>& composants,
                                                 Nombre prixVente);
