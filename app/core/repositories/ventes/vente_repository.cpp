/*
 * Works out which lots a sale can draw on and builds the line of a combination article from its
 * components. Stock figures come from the document database through lireStock, and article names
 * and types from the local database. The sharing out itself is done by partsDisponibles and
 * suggererParts, which receive the stock document just read. Nothing is written or reserved here,
 * so a split reflects the stock only as it was at that reading.
 */
#include "app/core/repositories/ventes/vente_repository.h"

#include <algorithm>

#include <QStringList>

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/repositories/stock/repartition_stock.h"
#include "platform/cloud/base_documents.h"
#include "platform/values/erreur.h"

// The document database is borrowed and must outlive the repository, while ownership of the local
// database is shared.
VenteRepository::VenteRepository(BaseDocuments& documents, std::shared_ptr<AppDatabase> database)
    : m_documents(documents)
    , m_database(std::move(database))
{
}

// An article without a stock document gives an empty map, not an error, so the callers need no
// separate case for it. For shop "b1" and article "a9" the path is "boutiques/b1/stocks/a9".
QCoro::Task<Carte> VenteRepository::lireStock(QString articleId, QString boutiqueId) const
{
    QCoro::Task<InstantaneDocument> lecture = m_documents.lire(
        m_documents.document(QStringLiteral("boutiques/%1/stocks/%2").arg(boutiqueId, articleId)));
    const InstantaneDocument stock = co_await std::move(lecture);
    co_return stock.existe() ? stock.donnees() : Carte{};
}

QCoro::Task<QList<AppRepartitionLot>> VenteRepository::listerLotsDisponibles(QString articleId,
                                                                             QString boutiqueId) const
{
    QCoro::Task<Carte> lecture = lireStock(articleId, boutiqueId);
    const Carte stock = co_await std::move(lecture);
    co_return partsDisponibles(stock);
}

// Reads the stock afresh on each call. Too little stock is not reported by an exception, so a
// caller must compare the split with the quantity it asked for, as preparerLigneCombinaison does.
QCoro::Task<QList<AppRepartitionLot>> VenteRepository::suggererRepartition(QString articleId,
                                                                           QString boutiqueId,
                                                                           Nombre quantite,
                                                                           QString strategie) const
{
    QCoro::Task<Carte> lecture = lireStock(articleId, boutiqueId);
    const Carte stock = co_await std::move(lecture);
    co_return suggererParts(stock, quantite, strategie);
}

// Goes through the components one at a time, gathering a split for each stocked one and a note of
// each shortage, and builds the line only if there was no shortage.
QCoro::Task<AppLigneVente>
VenteRepository::preparerLigneCombinaison(QString articleId,
                                          QString boutiqueId,
                                          QList<Carte> composants,
                                          bool estLocation,
                                          QString nom,
                                          Nombre prixUnitaire,
                                          Nombre qte,
                                          std::optional<QString> ref,
                                          Nombre remiseLigne,
                                          QString strategie,
                                          bool estForfait,
                                          std::optional<Nombre> nombreSeances) const
{
    // premier() takes the first list of the stream and stops there, so one snapshot of the cached
    // articles serves both the loop and the cost computation further down.
    QCoro::Task<QList<ArticlesTableData>> lectureCache =
        m_database->articlesDao().ecouterArticles(boutiqueId).premier();
    const QList<ArticlesTableData> articles = co_await std::move(lectureCache);

    QList<AppRepartitionComposant> allocations;
    QStringList manques;
    for (const Carte& composant : composants) {
        const Valeur quantite = composant.valeur(QStringLiteral("quantite"));
        // The component's quantity is for one combination, so it is multiplied by the number sold:
        // 2 per unit and qte 3 give 6. A quantity that is not a number counts as 0.
        const Nombre total = (quantite.estNombre() ? Nombre::depuisValeur(quantite) : Nombre(0)) * qte;
        const QString composantId = composant.valeur(QStringLiteral("article_id")).versTexte();
        const auto article =
            std::find_if(articles.begin(), articles.end(),
                         [&composantId](const ArticlesTableData& a) { return a.id == composantId; });
        // Without the cached row neither name nor type is known, so the component adds no
        // allocation and no shortage.
        if (article == articles.end())
            continue;
        AppRepartitionComposant allocation;
        allocation.articleComposantId = composantId;
        allocation.nomComposant = article->nom;
        allocation.quantiteTotale = total;
        // A service keeps its total quantity but has an empty split, and its stock is never read.
        allocation.estService = article->type == QLatin1String("service");
        if (!allocation.estService) {
            QCoro::Task<QList<AppRepartitionLot>> suggestion =
                suggererRepartition(composantId, boutiqueId, total, strategie);
            allocation.repartition = co_await std::move(suggestion);
            const Nombre couvert = quantiteDesParts(allocation.repartition);
            // This comparison is what detects a shortage. With 6 wanted, parts adding up to 6 pass
            // and anything less is noted; the loop goes on either way.
            if (couvert < total)
                manques.append(QStringLiteral("%1 (demandé : %2, disponible : %3)")
                                   .arg(article->nom, total.texte(), couvert.texte()));
        }
        allocations.append(std::move(allocation));
    }
    // Checked after the loop so that the message names every short component, not just the first.
    // Both texts go to a single arg call, which keeps a "%2" inside the article's name from being
    // taken as a placeholder.
    if (!manques.isEmpty())
        throw Erreur(QStringLiteral("Stock insuffisant pour composer \"%1\" — %2.")
                         .arg(nom, manques.join(QStringLiteral(", "))));

    AppLigneVente ligne;
    ligne.articleId = articleId;
    ligne.nomArticle = nom;
    ligne.refArticle = ref;
    ligne.type = QStringLiteral("combinaison");
    ligne.qte = qte;
    ligne.prixUnitaire = prixUnitaire;
    ligne.remiseLigne = remiseLigne;
    // allocations is moved into the line and must not be used below.
    ligne.composantsRepartition = std::move(allocations);
    // Uses the full component list, including those the loop left out, with the same article
    // snapshot.
    ligne.prfEnc = calculerPrfCombinaison(articles, composants, prixUnitaire).prf;
    ligne.estLocation = estLocation;
    ligne.estForfait = estForfait;
    ligne.nombreSeances = nombreSeances;
    // A combination line always has a VAT rate of 0 here; the method takes no rate from its
    // caller.
    ligne.tauxTva = Nombre(0);
    co_return ligne;
}
