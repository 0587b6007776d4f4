/*
 * Reads and writes the help articles of one collection. Listening goes through a shared helper
 * that sorts each list received, with or without a filter on active articles. Creating and editing
 * build their document from the typed input, while an import builds it from loose maps whose value
 * kinds are checked first. All three writing paths store the same nine fields, including a
 * server-side update time and the device identifier.
 */
#include "app/core/repositories/informations/article_aide_repository.h"

#include "app/data/local/appareil_id_service.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/values/erreur.h"

namespace
{

const QString collection = QStringLiteral("articles_aide");

// Used for both creation and editing, so an edit rewrites all these fields, not only the changed
// ones. The active flag is a separate parameter because creation sets it to true itself.
Carte champsArticle(const SaisieArticleAide& s, bool actif)
{
    return Carte{{QStringLiteral("titre"), s.titre},
                 {QStringLiteral("categorie"), s.categorie},
                 {QStringLiteral("mots_cles"), listeDeTextes(s.motsCles)},
                 {QStringLiteral("contenu"), s.contenu},
                 {QStringLiteral("ordre"), s.ordre.versValeur()},
                 {QStringLiteral("actif"), actif},
                 {QStringLiteral("public_cible"), listeDeTextes(s.publicCible)},
                 {QStringLiteral("date_maj"), Sentinelle::heureServeur()},
                 {QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu()}};
}

// The query carries no order; sorting is done on each list as it arrives, so a changed rank shows
// in the next one.
Flux<QList<AppArticleAide>> ecouterTries(BaseDocuments& documents, const RequeteCloud& requete)
{
    return ecouterRequete<AppArticleAide>(documents, requete, &AppArticleAide::depuisFirestore)
        .map([](QList<AppArticleAide> articles) {
            trierParOrdre(articles);
            return articles;
        });
}

bool estListeTextes(const Valeur& v)
{
    if (!v.estListe())
        return false;
    // An empty list passes, since all_of is true when there is nothing to test.
    return std::all_of(v.liste().begin(), v.liste().end(), [](const Valeur& e) { return e.estTexte(); });
}

// The document an import item creates; throws ErreurValeur when a known key holds a value of another
// kind than the reading of the article accepts (a null counts as absent).
Carte documentImporte(const Carte& element, int numero)
{
    // Returns false for an absent or null value, which tells the caller to use its default, and
    // throws for a wrong kind. The number counts from 1, so the third item is reported as "Article
    // 3".
    const auto verifier = [&element, numero](const QString& cle,
                                             const std::function<bool(const Valeur&)>& bonType) {
        const Valeur& v = element.valeur(cle);
        if (!v.estNul() && !bonType(v))
            throw ErreurValeur(
                QStringLiteral("Article %1 : « %2 » n'a pas le bon type.").arg(numero).arg(cle));
        return !v.estNul();
    };
    const auto texte = [](const Valeur& v) { return v.estTexte(); };
    Carte document;
    for (const QString& cle : {QStringLiteral("titre"), QStringLiteral("categorie")})
        document.inserer(cle, verifier(cle, texte) ? element.valeur(cle) : Valeur(QString()));
    document.inserer(QStringLiteral("mots_cles"), verifier(QStringLiteral("mots_cles"), estListeTextes)
                                                      ? element.valeur(QStringLiteral("mots_cles"))
                                                      : Valeur(Liste()));
    document.inserer(QStringLiteral("contenu"), verifier(QStringLiteral("contenu"), texte)
                                                    ? element.valeur(QStringLiteral("contenu"))
                                                    : Valeur(QString()));
    document.inserer(QStringLiteral("ordre"),
                     verifier(QStringLiteral("ordre"), [](const Valeur& v) { return v.estNombre(); })
                         ? element.valeur(QStringLiteral("ordre"))
                         : Valeur(0));
    document.inserer(QStringLiteral("actif"),
                     verifier(QStringLiteral("actif"), [](const Valeur& v) { return v.estBooleen(); })
                         ? element.valeur(QStringLiteral("actif"))
                         : Valeur(true));
    // The plural key wins when it holds a value, otherwise the singular one is read. Either way
    // the result is stored under public_cible, and an error names the key actually read.
    const QString clePublic = element.valeur(QStringLiteral("publics_cibles")).estNul()
                                  ? QStringLiteral("public_cible")
                                  : QStringLiteral("publics_cibles");
    document.inserer(QStringLiteral("public_cible"),
                     verifier(clePublic, estListeTextes) ? element.valeur(clePublic) : Valeur(Liste()));
    document.inserer(QStringLiteral("date_maj"), Sentinelle::heureServeur());
    document.inserer(QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu());
    return document;
}

} // namespace

ArticleAideRepository::ArticleAideRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<QList<AppArticleAide>> ArticleAideRepository::ecouterArticlesActifs() const
{
    return ecouterTries(m_documents, RequeteCloud(m_documents.collection(collection))
                                         .filtrer(QStringLiteral("actif"), OperateurFiltre::Egal, true));
}

Flux<QList<AppArticleAide>> ArticleAideRepository::ecouterTousLesArticles() const
{
    return ecouterTries(m_documents, RequeteCloud(m_documents.collection(collection)));
}

QCoro::Task<> ArticleAideRepository::creerArticle(SaisieArticleAide saisie)
{
    const RefDocument document = m_documents.collection(collection).nouveauDocument();
    co_await m_documents.definir(document, champsArticle(saisie, true));
}

// Unlike creation, this takes the active flag from the caller, so an edit can also switch an
// article on or off.
QCoro::Task<> ArticleAideRepository::modifierArticle(bool actif, QString id, SaisieArticleAide saisie)
{
    // The id becomes one segment of a document path: a slash would split it into several, and an
    // empty id would name no document.
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        throw ErreurValeur(QStringLiteral("Identifiant d'article invalide : « %1 ».").arg(id));
    co_await m_documents.mettreAJour(m_documents.collection(collection).document(id),
                                     champsArticle(saisie, actif));
}

// Each item receives a new document id, so importing the same list twice creates its articles
// twice.
QCoro::Task<int> ArticleAideRepository::importerArticles(QList<Carte> elements)
{
    std::vector<Carte> documents;
    // All items are converted before the batch is created. If the third of five has a wrong kind
    // of value, the exception leaves here and none of the five is written.
    for (int n = 0; n < elements.size(); ++n)
        documents.push_back(documentImporte(elements.at(n), n + 1));
    const RefCollection articles = m_documents.collection(collection);
    LotEcritures lot = m_documents.lot();
    for (Carte& document : documents)
        lot.definir(articles.nouveauDocument(), std::move(document));
    // The writes gathered in the batch are sent by this single commit, and the count is returned
    // only once it has succeeded. An empty list arrives here with no write in the batch.
    co_await lot.valider();
    co_return int(elements.size());
}

const Provider<std::shared_ptr<ArticleAideRepository>> articleAideRepositoryProvider =
    provider(QStringLiteral("articleAideRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<ArticleAideRepository>(*ref.watch(firestoreProvider)); });
