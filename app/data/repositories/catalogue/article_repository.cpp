/*
 * Writes a shop's articles to the backend and to the local database, and reads them back from
 * either. Creating and modifying build one nested field map and give it to the offline-aware
 * service with a callback that flattens it into a local row. One stream listens to the backend
 * collection, while the adaptive streams read the local tables. The rest waits for a backend
 * update, removes empty stock lots in a transaction, finds the default supplier and computes the
 * cost of a combination.
 */
#include "app/data/repositories/catalogue/article_repository.h"

#include <algorithm>

#include <QTimer>

#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/convertir_pour_json.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/stocks_dao.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/offline_aware_write_service.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/system/horloge.h"
#include "platform/values/json_texte.h"

namespace
{
const QString collectionArticles = QStringLiteral("articles");
const QString quoiArticle = QStringLiteral("Article");

QString cheminArticles(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/articles").arg(boutiqueId);
}

// Separates a missing block from a present one: a missing key gives none, anything found is made
// fit for JSON and then serialised.
std::optional<QString> jsonSiPresent(const Carte& donnees, const QString& cle)
{
    const Valeur* valeur = donnees.trouver(cle);
    if (!valeur)
        return std::nullopt;
    return QString::fromUtf8(versJsonTexte(convertirPourJson(*valeur)));
}

// Flattens the nested backend map into one table row: the general information gets a column per
// field, while the configuration blocks are kept as JSON text.
ArticlesTableCompanion
ligneLocale(const QString& id, const Carte& donnees, const QString& boutiqueId, const QDateTime& maintenant)
{
    const AppArticleInfosGenerales infos = AppArticleInfosGenerales::depuisFirestore(
        lireCarte(donnees, QStringLiteral("infos_generales"), quoiArticle));
    ArticlesTableCompanion ligne;
    ligne.id = id;
    ligne.boutiqueId = boutiqueId;
    // Without a type in the map the row becomes "physique", so a caller whose map lacks it must
    // add it first.
    ligne.type = lireTexte(donnees, QStringLiteral("type"), QStringLiteral("physique"), quoiArticle);
    ligne.ref = infos.ref;
    ligne.nom = infos.nom;
    ligne.categorieId = infos.categorieId;
    ligne.statut = infos.statut;
    ligne.codeBarre = infos.codeBarre;
    ligne.description = infos.description;
    ligne.photoUrl = infos.photoUrl;
    // Amounts leave the exact number type here and are stored as floating-point values.
    ligne.prixVenteHt = infos.prixVenteHt.versReel();
    ligne.tvaActive = infos.tvaActive;
    ligne.tva = infos.tva.versReel();
    ligne.prixVenteTtc =
        infos.prixVenteTtc ? std::optional<double>(infos.prixVenteTtc->versReel()) : std::nullopt;
    // The price list comes from the parsed general information and is always written, unlike the
    // four blocks below, which depend on their key being present.
    ligne.tarifsJson = std::optional<QString>(QString::fromUtf8(versJsonTexte(Valeur(infos.tarifs))));
    ligne.configStockJson = jsonSiPresent(donnees, QStringLiteral("config_stock"));
    ligne.configAchatJson = jsonSiPresent(donnees, QStringLiteral("config_achat"));
    ligne.configServiceJson = jsonSiPresent(donnees, QStringLiteral("config_service"));
    ligne.composantsJson = jsonSiPresent(donnees, QStringLiteral("composants"));
    ligne.visibleExterne = infos.visibleExterne;
    // This is the time passed in by the caller from the local database clock, not the server's
    // modification time.
    ligne.modifTimestamp = std::optional<QDateTime>(maintenant);
    return ligne;
}

// Holds the hook that nettoyerLotsVides runs between its read and its write. The static is created
// on first use and shared by all repositories of the process.
std::function<void()>& apresLectureLots()
{
    static std::function<void()> action;
    return action;
}

// A lot is empty when its qte is missing or a number of 0 or less.
bool lotVide(const Valeur& lot)
{
    // An entry that is not a map cannot be judged, so it counts as not empty and is kept.
    if (!lot.estCarte())
        return false;
    const Valeur qte = lot.carte().valeur(QStringLiteral("qte"));
    // A qte that is null, 0 or -2 makes the lot empty, and 0.5 keeps it; a text such as "0" is not
    // a number, so that lot is kept too. The negated comparison also counts a NaN as empty.
    return qte.estNul() || (qte.estNombre() && !(qte.versReel() > 0));
}

// A flow that gives one value once a snapshot of the article is later than apres, and fails after limite
// on the clock.
Flux<bool> miseAJourArticle(Flux<InstantaneDocument> document,
                            QString articleId,
                            Horodatage apres,
                            const Horloge* horloge,
                            std::chrono::milliseconds limite)
{
    // The body runs for each subscription, so the time limit and the listening begin when somebody
    // listens, not when the flow is built.
    return Flux<bool>([document, articleId, apres, horloge, limite](Flux<bool>::Observateur o) {
        std::shared_ptr<QTimer> delai = horloge->minuterie(limite);
        // The timer is also the context object, so the connection ends with it. The lambda does
        // not capture the timer's shared pointer, which would make the timer keep itself alive.
        QObject::connect(delai.get(), &QTimer::timeout, delai.get(), [o, articleId] {
            o.erreur(std::make_exception_ptr(
                ErreurDelaiArticle(QStringLiteral("Délai dépassé pour ") + articleId)));
        });
        Abonnement ecoute = document.ecouter(
            [o, apres](const InstantaneDocument& instantane) {
                const Valeur modif = instantane.donnees().valeur(QStringLiteral("modif_timestamp"));
                // The comparison is strict: with apres at 10:00:00, a snapshot stamped 10:00:00 is
                // ignored and one stamped 10:00:01 gives the value. This lets the current state,
                // delivered when listening begins, pass without ending the wait.
                if (instantane.existe() && modif.estHorodatage() && apres < modif.versHorodatage())
                    o.valeur(true);
            },
            o.erreur);
        // The shared pointer keeps the cancelling lambda below copyable whatever the subscription
        // itself allows.
        auto abonnement = std::make_shared<Abonnement>(std::move(ecoute));
        // Cancelling has to end both sides: a timer left running could still report a timeout, and
        // a listener left open would go on receiving snapshots.
        return Abonnement([delai, abonnement] {
            delai->stop();
            abonnement->annuler();
        });
    });
}
} // namespace

ArticleRepository::ArticleRepository(BaseDocuments& documents,
                                     std::shared_ptr<OfflineAwareWriteService> ecriture,
                                     std::shared_ptr<AppDatabase> database)
    : m_documents(documents)
    , m_ecriture(std::move(ecriture))
    , m_database(std::move(database))
{
}

// Assembles a temporary article from the general information and the optional blocks, then lets
// construireDonneesArticle produce the field map with the device id and the author. Creation and
// modification share it, so both write the same shape.
Carte ArticleRepository::construireData(const QString& auteurUid,
                                        const AppArticleInfosGenerales& infosGenerales,
                                        const QString& type,
                                        const BlocsArticle& blocs) const
{
    AppArticle article;
    article.type = type;
    article.infosGenerales = infosGenerales;
    article.configStock = blocs.configStock;
    article.configAchat = blocs.configAchat;
    article.configService = blocs.configService;
    article.composants = blocs.composants;
    article.estLocation = blocs.estLocation;
    article.dureeLocation = blocs.dureeLocation;
    article.uniteDureeLocation = blocs.uniteDureeLocation;
    article.estForfait = blocs.estForfait;
    return construireDonneesArticle(article, AppareilIdService::identifiant(), auteurUid);
}

// Uses the database clock in milliseconds since the epoch: a clock at 1.5 seconds after it gives
// "ART-1500".
QString ArticleRepository::genererRef() const
{
    return QStringLiteral("ART-") + QString::number(m_database->maintenant().toMSecsSinceEpoch());
}

QCoro::Task<QString> ArticleRepository::creerArticle(QString auteurUid,
                                                     QString boutiqueId,
                                                     std::optional<QString> idReserve,
                                                     AppArticleInfosGenerales infosGenerales,
                                                     QString type,
                                                     BlocsArticle blocs,
                                                     bool cacheEnLigne)
{
    // Any ref supplied by the caller is replaced, so a new article gets a generated one in every
    // case.
    infosGenerales.ref = genererRef();
    Carte donnees = construireData(auteurUid, infosGenerales, type, blocs);
    // The connection state is taken before the write, so a change during the wait does not alter
    // the decision to fill the local cache.
    const bool ecrireCache = cacheEnLigne && m_ecriture->estEnLigne();
    // A copy is needed because the map is moved into the service below, while the cache row is
    // written from it after the creation.
    const Carte ecrites = donnees;
    // The callback captures this, so the repository must live until the service has finished with
    // it.
    OfflineAwareWriteService::EcritureLocale locale = [this, boutiqueId](const QString& id, Carte& champs) {
        return ecrireLocal(boutiqueId, id, champs);
    };
    QCoro::Task<QString> creation = m_ecriture->creer(boutiqueId, collectionArticles, std::move(donnees),
                                                      std::move(locale), std::move(idReserve));
    const QString id = co_await std::move(creation);
    // The row is written only after the backend creation has succeeded and under the id it
    // returned; if creer throws, this step is not reached.
    if (ecrireCache) {
        QCoro::Task<> ligne = ecrireLocal(boutiqueId, id, ecrites);
        co_await std::move(ligne);
    }
    co_return id;
}

QCoro::Task<> ArticleRepository::modifierArticle(QString articleId,
                                                 QString auteurUid,
                                                 QString boutiqueId,
                                                 AppArticleInfosGenerales infosGenerales,
                                                 std::optional<Horodatage> modifTimestamp,
                                                 QString type,
                                                 BlocsArticle blocs)
{
    Carte donnees = construireData(auteurUid, infosGenerales, type, blocs);
    // The type is left out of the modification, so the type stored on the backend is not changed
    // by it.
    donnees.retirer(QStringLiteral("type"));
    OfflineAwareWriteService::EcritureLocale locale = [this, boutiqueId, type](const QString& id,
                                                                               Carte& champs) {
        // The local row is built from the whole map, so the type removed above must come back:
        // without it ligneLocale would turn a service into a "physique" article. The insertion is
        // made in the map the service passed by reference.
        champs.inserer(QStringLiteral("type"), type);
        return ecrireLocal(boutiqueId, id, champs);
    };
    // The optional timestamp is passed on untouched; any check against it belongs to the service.
    QCoro::Task<> modification = m_ecriture->modifier(boutiqueId, collectionArticles, std::move(articleId),
                                                      std::move(donnees), std::move(locale), modifTimestamp);
    co_await std::move(modification);
}

QString ArticleRepository::genererIdArticle(const QString& boutiqueId) const
{
    // Takes the id of a new reference without creating a document, so it can be handed to
    // creerArticle as idReserve.
    return m_documents.collection(cheminArticles(boutiqueId)).nouveauDocument().id();
}

Flux<QList<AppArticle>> ArticleRepository::ecouterArticles(const QString& boutiqueId) const
{
    return ecouterCollectionLisible<AppArticle>(m_documents, cheminArticles(boutiqueId),
                                                &AppArticle::depuisFirestore);
}

Flux<QList<ArticlesTableData>> ArticleRepository::ecouterArticlesAdaptatif(const QString& boutiqueId) const
{
    // Reads local rows, so it shows what ecrireLocal has stored and has another element type than
    // the backend stream above.
    return m_database->articlesDao().ecouterArticles(boutiqueId);
}

Flux<std::optional<StocksTableData>>
ArticleRepository::ecouterStockArticleAdaptatif(const QString& articleId) const
{
    return m_database->stocksDao().ecouterStockArticle(articleId);
}

// The parameters are copies because the coroutine can outlast the expression that started it. The
// upsert makes the call repeatable: a second write for the same article updates its row instead of
// adding one.
QCoro::Task<> ArticleRepository::ecrireLocal(QString boutiqueId, QString articleId, Carte donnees)
{
    QCoro::Task<> ecriture = m_database->articlesDao().upsertArticle(
        ligneLocale(articleId, donnees, boutiqueId, m_database->maintenant()));
    co_await std::move(ecriture);
}

QCoro::Task<> ArticleRepository::attendreMiseAJourArticle(QString articleId,
                                                          QString boutiqueId,
                                                          Horodatage apres,
                                                          const Horloge& horloge,
                                                          std::chrono::milliseconds limite) const
{
    const Flux<InstantaneDocument> document =
        m_documents.ecouter(m_documents.collection(cheminArticles(boutiqueId)).document(articleId));
    // The first value ends the wait and carries no information beyond that. A timeout arrives as
    // ErreurDelaiArticle thrown by the co_await, and the clock must stay alive until then because
    // only its address is passed.
    QCoro::Task<bool> attente = miseAJourArticle(document, articleId, apres, &horloge, limite).premier();
    co_await std::move(attente);
}

QCoro::Task<int> ArticleRepository::nettoyerLotsVides(QString articleId, QString boutiqueId) const
{
    const RefDocument stock =
        m_documents.document(QStringLiteral("boutiques/%1/stocks/%2").arg(boutiqueId, articleId));
    // The count is shared with the transaction function and starts again from zero in each run,
    // since Firestore may repeat the function after a conflict. Without the reset, a first run
    // removing 2 lots and a repeat removing the same 2 would report 4.
    auto retires = std::make_shared<int>(0);
    QCoro::Task<> transaction =
        m_documents.executerTransaction([stock, retires](TransactionCloud& t) -> QCoro::Task<> {
            *retires = 0;
            const InstantaneDocument lu = co_await t.lire(stock);
            // Runs after the read and before the write, which lets a test change the stock at the
            // moment that provokes a conflict.
            if (apresLectureLots())
                apresLectureLots()();
            // An article without a stock document ends the transaction with no write and a count
            // of 0.
            if (!lu.existe())
                co_return;
            const Valeur lots = lu.donnees().valeur(QStringLiteral("lots"));
            Liste gardes;
            if (lots.estListe()) {
                // Lots with quantities 0, 3 and none give a count of 2 and leave only the lot of
                // 3; the kept lots stay in their order.
                for (const Valeur& lot : lots.liste()) {
                    if (lotVide(lot))
                        ++*retires;
                    else
                        gardes.push_back(lot);
                }
            }
            // The whole list is replaced, which is sound only because it was read in the same
            // transaction. With nothing removed there is no write, and a lots field that is not a
            // list is left alone.
            if (*retires > 0)
                t.mettreAJour(stock, Carte{{QStringLiteral("lots"), Valeur(std::move(gardes))}});
        });
    co_await std::move(transaction);
    co_return *retires;
}

// The hook stays set until it is replaced, so a test should pass an empty function when it is
// done.
void ArticleRepository::definirApresLectureLotsPourTests(std::function<void()> action)
{
    apresLectureLots() = std::move(action);
}

QCoro::Task<std::optional<AppFournisseurResume>>
ArticleRepository::recupererFournisseurParDefaut(QString boutiqueId) const
{
    // The supplier is found by its exact name, accents and case included, and at most one document
    // is requested.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(QStringLiteral("boutiques/%1/fournisseurs").arg(boutiqueId)))
            .filtrer(QStringLiteral("raison_sociale"), OperateurFiltre::Egal,
                     Valeur(QStringLiteral("Fournisseur par défaut")))
            .limiter(1);
    QCoro::Task<InstantaneRequete> lecture = m_documents.lire(requete);
    const InstantaneRequete resultat = co_await std::move(lecture);
    // The test must come before front(), which is undefined on an empty list.
    if (resultat.documents.empty())
        co_return std::nullopt;
    const InstantaneDocument& document = resultat.documents.front();
    co_return AppFournisseurResume{
        document.id(),
        lireTexte(document.donnees(), QStringLiteral("raison_sociale"), {}, QStringLiteral("Fournisseur"))};
}

// Adds up unit cost times quantity over the components, then subtracts the sum from the selling
// price. Two units at 1000 and three at 500 give a prf of 3500, and a price of 5000 leaves a marge
// of 1500.
AppResultatPrfCombinaison calculerPrfCombinaison(const QList<ArticlesTableData>& lignes,
                                                 const QList<Carte>& composants,
                                                 Nombre prixVente)
{
    AppResultatPrfCombinaison resultat;
    for (const Carte& composant : composants) {
        const Valeur articleId = composant.valeur(QStringLiteral("article_id"));
        // A component without a text id is skipped and not reported, as there is no id to report.
        if (!articleId.estTexte())
            continue;
        const auto ligne =
            std::find_if(lignes.begin(), lignes.end(),
                         [&articleId](const ArticlesTableData& l) { return l.id == articleId.versTexte(); });
        // An unknown article adds no cost but its id is recorded, once for each component that
        // names it.
        if (ligne == lignes.end()) {
            resultat.idsIntrouvables.append(articleId.versTexte());
            continue;
        }
        // An article that is known but has no purchase block adds no cost either, and is not
        // listed among the missing ones.
        if (!ligne->configAchatJson)
            continue;
        const Valeur achat = depuisJsonTexte(ligne->configAchatJson->toUtf8());
        const Valeur prf = achat.estCarte() ? achat.carte().valeur(QStringLiteral("prf_enc")) : Valeur();
        const Valeur quantite = composant.valeur(QStringLiteral("quantite"));
        // A cost or quantity that is not a number is replaced by a null value before the
        // conversion, so a text is not parsed as an amount.
        resultat.prf += Nombre::depuisValeur(prf.estNombre() ? prf : Valeur()) *
                        Nombre::depuisValeur(quantite.estNombre() ? quantite : Valeur());
    }
    // The margin ignores the cost of skipped components, so it is complete only when every
    // component was found with its cost. It is negative when the cost exceeds the price.
    resultat.marge = prixVente - resultat.prf;
    return resultat;
}
