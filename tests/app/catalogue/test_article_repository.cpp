/*
 * Runs the article repository against a backend held by a shared test environment, with a new
 * container and a new shop for each test function and each data row. The tests write through the
 * repository, then read the result back in three places: the server document, the cached table row
 * and the queue of pending operations. Online, writes are checked in the server document; offline,
 * they are checked in the cached row and the queue. The last test joins the two paths by replaying
 * a queue that was filled offline. Asynchronous calls are awaited to completion, and the
 * connectivity flag must be back on before the next test starts.
 */
#include <memory>
#include <optional>

#include <QRegularExpression>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/firestore_sync_service_provider.h"
#include "app/core/sync/retry_queue_providers.h"
#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/local/daos/unites_dao.h"
#include "app/data/models/catalogue/app_catalog_item.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/repositories/catalogue/catalog_repository.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/catalogue/catalog_repository_provider.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/json_texte.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"

namespace
{
// Fixed device id. Its first eight characters, 0f1e2d3c, appear in the ids made offline, so a test
// can check that prefix exactly.
const QString appareil = QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211");

// Waits for the first value of a stream and returns it. The result is a snapshot and does not
// follow later changes, so code that expects a change has to call this again, as the retrying
// checks do.
template <typename T> T lire(const Flux<T>& flux)
{
    return attendre(flux.premier());
}

AppArticleInfosGenerales infos(const QString& nom)
{
    AppArticleInfosGenerales i;
    // This reference does not begin with "ART-", so a stored one that does cannot be the one given
    // here.
    i.ref = QStringLiteral("REF-DONNEE");
    i.nom = nom;
    i.prixVenteHt = Nombre(1000);
    return i;
}

// Builds one stock lot. A null quantity leaves the "qte" key out instead of storing null, which
// gives the cleanup tests a lot without a quantity.
Carte lot(const Valeur& qte)
{
    Carte l{{QStringLiteral("num_lot"), QStringLiteral("L")}};
    if (!qte.estNul())
        l.inserer(QStringLiteral("qte"), qte);
    return l;
}
} // namespace

// The article repository against the real backend, online and offline by the connectivity flag.
class TestArticleRepository : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, and init() and cleanup() around each test function and
    // each of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    void creationEnLigneSansLigneCache();
    void creationHorsLigne_data();
    void creationHorsLigne();
    void modificationEnLigneGardeLeType();
    void modificationHorsLigneFileLeType();
    void attenteMiseAJour();
    void nettoyageLots_data();
    void nettoyageLots();
    void nettoyageSansDocument();
    void nettoyageGardeUnePostageConcurrente();
    void ecritureStockRefusee();
    void prfCombinaison();
    void fournisseurParDefaut();
    void uniteHorsLigneResteValideApresRejeu();

private:
    // Looked up through the current container at each call, because init() replaces the container
    // for each test.
    ArticleRepository& depot() { return *m_conteneur->lire(articleRepositoryProvider); }
    AppDatabase& db() { return *m_env->database(*m_conteneur); }
    BaseDocuments& documents() { return m_env->kit().documents(); }
    // Reads a document of the current shop, by a path relative to that shop. The read asks for the
    // server's copy, so a locally held one cannot hide a write that never arrived. A missing
    // document gives nullopt, and callers that dereference the result at once rely on the document
    // being there.
    std::optional<Carte> document(const QString& chemin)
    {
        const InstantaneDocument d = attendre(
            documents().lire(documents().document(QStringLiteral("boutiques/%1/%2").arg(m_boutique, chemin)),
                             SourceLecture::Serveur));
        return d.existe() ? std::optional<Carte>(d.donnees()) : std::nullopt;
    }
    // Finds a cached row by scanning the first value of the shop's article stream. No match gives
    // nullopt, which the online tests use to show that nothing was written locally.
    std::optional<ArticlesTableData> ligne(const QString& id)
    {
        for (const ArticlesTableData& l : lire(db().articlesDao().ecouterArticles(m_boutique)))
            if (l.id == id)
                return l;
        return std::nullopt;
    }

    // Shared by all the tests here. It is declared before the container it creates, so it is
    // destroyed after it.
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    // New for each test. Paths and cache queries carry it, so documents and rows left by an
    // earlier test stay out of sight and ids such as "a1" can be reused.
    QString m_boutique;
};

void TestArticleRepository::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
}

void TestArticleRepository::init()
{
    AppareilIdService::definirPourTests(appareil);
    m_conteneur = m_env->nouveauConteneur();
    m_boutique = m_env->nouvelleBoutique();
}

void TestArticleRepository::cleanup()
{
    // The hook is static and outlives the test that sets it, while its lambda refers to that
    // test's local variables. Clearing it here also covers a test that stopped at a failed check,
    // since cleanup() still runs then.
    ArticleRepository::definirApresLectureLotsPourTests({});
    // Connectivity belongs to the shared environment, so without this an offline test would leave
    // the next one offline.
    m_env->definirEnLigne(true);
    m_conteneur.reset();
}

// The given reference is replaced by "ART-" and the clock in milliseconds; the cache waits for the mirror.
void TestArticleRepository::creationEnLigneSansLigneCache()
{
    // Taken before and after the creation, so the time inside the reference can be checked against
    // a range instead of an exact value.
    const qint64 avant = db().maintenant().toMSecsSinceEpoch();
    const QString id = attendre(depot().creerArticle(
        m_env->uid(), m_boutique, std::nullopt, infos(QStringLiteral("Savon")), QStringLiteral("physique"),
        BlocsArticle{.configStock = AppArticleConfigStock()}));
    const qint64 apres = db().maintenant().toMSecsSinceEpoch();
    const Carte stocke = *document(QStringLiteral("articles/") + id);
    const QString ref =
        stocke.valeur(QStringLiteral("infos_generales")).carte().valeur(QStringLiteral("ref")).versTexte();
    // Thirteen digits is the length of a present-day count of milliseconds since 1970, such as
    // 1709280000500.
    QVERIFY2(QRegularExpression(QStringLiteral("^ART-\\d{13}$")).match(ref).hasMatch(), qPrintable(ref));
    // Skips the four characters of "ART-": "ART-1709280000500" gives 1709280000500.
    const qint64 ms = ref.mid(4).toLongLong();
    QVERIFY(ms >= avant && ms <= apres);
    QVERIFY(stocke.valeur(QStringLiteral("modif_timestamp")).estHorodatage());
    QVERIFY(stocke.contient(QStringLiteral("config_stock")));
    // The creation wrote to the backend only. The check has to come before the synchronisation
    // starts, which would fill the row.
    QVERIFY(!ligne(id));

    // The active shop is set before the synchronisation provider is read. That read is made for
    // its effect, and the row then arrives asynchronously, hence the retrying check.
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    m_conteneur->lire(demarrerSyncProvider);
    QTRY_VERIFY(ligne(id).has_value());
    QCOMPARE(ligne(id)->ref, ref);
}

void TestArticleRepository::creationHorsLigne_data()
{
    QTest::addColumn<std::optional<QString>>("reserve");
    // With no reserved id the repository makes a local one; with a reserved id it must return that
    // one unchanged.
    QTest::newRow("sans id réservé") << std::optional<QString>();
    QTest::newRow("avec id réservé") << std::optional<QString>(QStringLiteral("art-reserve-1"));
}

void TestArticleRepository::creationHorsLigne()
{
    QFETCH(std::optional<QString>, reserve);
    // Must come before the creation, which then goes to the cache and the queue instead of the
    // backend.
    m_env->definirEnLigne(*m_conteneur, false);
    const qint64 avant = m_conteneur->lire(horlogeProvider)->maintenant().millisecondes();
    const QString id = attendre(depot().creerArticle(
        m_env->uid(), m_boutique, reserve, infos(QStringLiteral("Riz")), QStringLiteral("service"),
        BlocsArticle{.configStock = AppArticleConfigStock(), .configService = AppArticleConfigService()}));
    if (reserve) {
        QCOMPARE(id, *reserve);
    } else {
        QVERIFY2(id.startsWith(QStringLiteral("LOCAL-0f1e2d3c-")), qPrintable(id));
        // The prefix "LOCAL-0f1e2d3c-" is 6 + 8 + 1 = 15 characters long, so the rest is the
        // creation time in milliseconds. It cannot be earlier than the time read before the call.
        QVERIFY(id.mid(15).toLongLong() >= avant);
    }
    const std::optional<ArticlesTableData> l = ligne(id);
    QVERIFY(l);
    QCOMPARE(l->type, QStringLiteral("service"));
    QCOMPARE(l->nom, QStringLiteral("Riz"));
    QVERIFY(l->ref.startsWith(QStringLiteral("ART-")));
    QVERIFY(!l->configStockJson); // a block the type does not call for is dropped
    QVERIFY(l->configServiceJson);
    QVERIFY(!l->configAchatJson); // the local write leaves a block absent from the map null
    const auto operations =
        attendre(db().operationsEnAttenteDao().listerEnAttenteFifo(m_boutique, std::nullopt));
    QCOMPARE(operations.size(), 1);
    const Carte payload = depuisJsonTexte(operations.front().payloadJson.toUtf8()).carte();
    // The queued payload carries the article's id in this field in both cases. The flag checked
    // next tells a reserved id from a generated one.
    QCOMPARE(payload.valeur(QStringLiteral("id_local_temporaire")), Valeur(id));
    QCOMPARE(payload.valeur(QStringLiteral("utilise_id_predefini")), Valeur(reserve.has_value()));
}

// Online the update leaves the stored type and drops a TTC price that the new block lacks.
void TestArticleRepository::modificationEnLigneGardeLeType()
{
    AppArticleInfosGenerales i = infos(QStringLiteral("Coupe"));
    i.prixVenteTtc = Nombre(1193);
    const QString id =
        attendre(depot().creerArticle(m_env->uid(), m_boutique, std::nullopt, i, QStringLiteral("service")));
    // Shows that the price was stored in the first place, so its absence after the update means
    // that the update removed it.
    QVERIFY(document(QStringLiteral("articles/") + id)
                ->valeur(QStringLiteral("infos_generales"))
                .carte()
                .contient(QStringLiteral("prix_vente_ttc")));

    AppArticleInfosGenerales modifie = infos(QStringLiteral("Coupe homme"));
    // An update stores the reference it is given, whereas a creation replaces it.
    modifie.ref = QStringLiteral("ART-1");
    // The type passed here differs on purpose from the stored "service", so the check below can
    // tell that the update left the type alone.
    attendre(depot().modifierArticle(id, m_env->uid(), m_boutique, modifie, std::nullopt,
                                     QStringLiteral("physique")));
    const Carte stocke = *document(QStringLiteral("articles/") + id);
    QCOMPARE(stocke.valeur(QStringLiteral("type")), Valeur(QStringLiteral("service")));
    const Carte general = stocke.valeur(QStringLiteral("infos_generales")).carte();
    QCOMPARE(general.valeur(QStringLiteral("nom")), Valeur(QStringLiteral("Coupe homme")));
    QCOMPARE(general.valeur(QStringLiteral("ref")), Valeur(QStringLiteral("ART-1")));
    QVERIFY(!general.contient(QStringLiteral("prix_vente_ttc")));
    // The online update writes no cache row either, and this test never starts the synchronisation
    // that could bring one.
    QVERIFY(!ligne(id));
}

void TestArticleRepository::modificationHorsLigneFileLeType()
{
    // The shop is new and has no article "a1", in the cache or on the backend. The row found below
    // therefore comes from the update itself, which takes the type it was given.
    m_env->definirEnLigne(*m_conteneur, false);
    const Horodatage connu = Horodatage::depuisMillisecondes(1709280000500);
    attendre(depot().modifierArticle(
        QStringLiteral("a1"), m_env->uid(), m_boutique, infos(QStringLiteral("Thé")), connu,
        QStringLiteral("combinaison"),
        BlocsArticle{.composants = QList<Carte>{Carte{{QStringLiteral("article_id"), QStringLiteral("b")},
                                                      {QStringLiteral("quantite"), 2}}}}));
    const std::optional<ArticlesTableData> l = ligne(QStringLiteral("a1"));
    QVERIFY(l);
    QCOMPARE(l->type, QStringLiteral("combinaison"));
    QVERIFY(l->composantsJson);
    const auto operations =
        attendre(db().operationsEnAttenteDao().listerEnAttenteFifo(m_boutique, std::nullopt));
    QCOMPARE(operations.size(), 1);
    const Carte payload = depuisJsonTexte(operations.front().payloadJson.toUtf8()).carte();
    const Carte donnees = payload.valeur(QStringLiteral("donnees")).carte();
    QCOMPARE(donnees.valeur(QStringLiteral("type")), Valeur(QStringLiteral("combinaison")));
    // The call passes no prf_enc, yet the queued data holds it as 0.
    QCOMPARE(donnees.valeur(QStringLiteral("prf_enc")), Valeur(0));
    // 1709280000500 is 2024-03-01 08:00:00.500 in UTC. The expected text reads 09:00 and has no
    // zone, so it is the local time at UTC+1.
    QCOMPARE(payload.valeur(QStringLiteral("modif_timestamp_connu")),
             Valeur(QStringLiteral("2024-03-01T09:00:00.500")));
}

// A snapshot at the given time does not end the wait, a later one does (also the first one); nothing
// later fails with the article's id.
void TestArticleRepository::attenteMiseAJour()
{
    const Horodatage t = Horodatage::depuisMillisecondes(1709280000500);
    const QString chemin = QStringLiteral("boutiques/%1/articles/a1").arg(m_boutique);
    m_env->ecrireSurServeur(chemin, Carte{{QStringLiteral("modif_timestamp"), t}});
    try {
        // The document already stands at exactly t, so this wait has to run out. The short limit
        // of 300 ms keeps the test quick.
        attendre(depot().attendreMiseAJourArticle(QStringLiteral("a1"), m_boutique, t, Horloge::systeme(),
                                                  std::chrono::milliseconds(300)));
        QFAIL("attendu : délai dépassé");
    } catch (const ErreurDelaiArticle& e) {
        QCOMPARE(e.message(), QStringLiteral("Délai dépassé pour a1"));
    }

    // A QCoro task starts running when it is called, so the wait is already under way when the
    // write below is made.
    QCoro::Task<> attente = depot().attendreMiseAJourArticle(QStringLiteral("a1"), m_boutique, t,
                                                             Horloge::systeme(), std::chrono::seconds(20));
    // One millisecond after t is enough to end the wait.
    m_env->ecrireSurServeur(
        chemin, Carte{{QStringLiteral("modif_timestamp"), Horodatage::depuisMillisecondes(1709280000501)}});
    attendre(std::move(attente));

    // Nothing is written during this call: the document is already past t, so the wait ends on
    // what it finds.
    attendre(depot().attendreMiseAJourArticle(QStringLiteral("a1"), m_boutique, t, Horloge::systeme(),
                                              std::chrono::seconds(20)));
}

void TestArticleRepository::nettoyageLots_data()
{
    // The quantities of the lots written, the number of lots that the cleanup must report as
    // removed, and the quantities that must remain.
    QTest::addColumn<QList<Valeur>>("quantites");
    QTest::addColumn<int>("retires");
    QTest::addColumn<QList<Valeur>>("restants");
    // A zero quantity and a missing one both count as empty, so two of the three lots go.
    QTest::newRow("0, 2 et sans qte")
        << QList<Valeur>{Valeur(0), Valeur(2), Valeur()} << 2 << QList<Valeur>{Valeur(2)};
    // A negative quantity counts as empty, but 0.5 does not: a lot stays as soon as its quantity
    // is above zero.
    QTest::newRow("négatif et réel") << QList<Valeur>{Valeur(-1.5), Valeur(0.5), Valeur(3)} << 1
                                     << QList<Valeur>{Valeur(0.5), Valeur(3)};
    QTest::newRow("tous positifs") << QList<Valeur>{Valeur(1), Valeur(2)} << 0
                                   << QList<Valeur>{Valeur(1), Valeur(2)};
}

void TestArticleRepository::nettoyageLots()
{
    QFETCH(QList<Valeur>, quantites);
    QFETCH(int, retires);
    QFETCH(QList<Valeur>, restants);
    Liste lots;
    for (const Valeur& q : quantites)
        lots.push_back(Valeur(lot(q)));
    m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/stocks/a1").arg(m_boutique),
                            Carte{{QStringLiteral("qte_totale"), 5}, {QStringLiteral("lots"), lots}});
    // Server modification time before the cleanup. When no lot is empty it must be unchanged
    // afterwards, which shows that the cleanup wrote nothing at all instead of writing the same
    // list again.
    const std::optional<Horodatage> modifiee =
        m_env->modificationSurServeur(QStringLiteral("boutiques/%1/stocks/a1").arg(m_boutique));

    QCOMPARE(attendre(depot().nettoyerLotsVides(QStringLiteral("a1"), m_boutique)), retires);
    const Carte stocke = *document(QStringLiteral("stocks/a1"));
    Liste attendus;
    for (const Valeur& q : restants)
        attendus.push_back(Valeur(lot(q)));
    // Comparing whole lists also checks that the remaining lots keep their order and their other
    // fields.
    QCOMPARE(stocke.valeur(QStringLiteral("lots")), Valeur(attendus));
    // The total of 5 matches none of the lot sets used here and must stay as it is, since the
    // cleanup changes the lots alone.
    QCOMPARE(stocke.valeur(QStringLiteral("qte_totale")), Valeur(5));
    if (retires == 0)
        QCOMPARE(m_env->modificationSurServeur(QStringLiteral("boutiques/%1/stocks/a1").arg(m_boutique)),
                 modifiee);
}

void TestArticleRepository::nettoyageSansDocument()
{
    // A missing stock document counts as nothing to remove, and the call must not create it.
    QCOMPARE(attendre(depot().nettoyerLotsVides(QStringLiteral("absent"), m_boutique)), 0);
    QVERIFY(!document(QStringLiteral("stocks/absent")));
}

// A backend posting that lands between the read and the write is kept: the transaction runs again.
void TestArticleRepository::nettoyageGardeUnePostageConcurrente()
{
    const QString chemin = QStringLiteral("boutiques/%1/stocks/a1").arg(m_boutique);
    m_env->ecrireSurServeur(
        chemin, Carte{{QStringLiteral("lots"), Liste{Valeur(lot(Valeur(0))), Valeur(lot(Valeur(2)))}}});
    int lectures = 0;
    // Runs after the repository has read the lots. Only the first read triggers the competing
    // write; writing each time would disturb each new attempt as well.
    ArticleRepository::definirApresLectureLotsPourTests([&] {
        if (++lectures == 1)
            m_env->ecrireSurServeur(chemin, Carte{{QStringLiteral("lots"),
                                                   Liste{Valeur(lot(Valeur(0))), Valeur(lot(Valeur(7)))}}});
    });
    // The first attempt read the quantities 0 and 2, the second reads 0 and 7. One lot is removed
    // and 7 stays; writing the result of the first read would have brought 2 back over it.
    QCOMPARE(attendre(depot().nettoyerLotsVides(QStringLiteral("a1"), m_boutique)), 1);
    QCOMPARE(lectures, 2);
    QCOMPARE(document(QStringLiteral("stocks/a1"))->valeur(QStringLiteral("lots")),
             Valeur(Liste{Valeur(lot(Valeur(7)))}));
}

// Stock documents are the backend's: a client may only prune their empty lots.
void TestArticleRepository::ecritureStockRefusee()
{
    const QString chemin = QStringLiteral("boutiques/%1/stocks/a1").arg(m_boutique);
    m_env->ecrireSurServeur(
        chemin, Carte{{QStringLiteral("qte_totale"), 2},
                      {QStringLiteral("lots"), Liste{Valeur(lot(Valeur(0))), Valeur(lot(Valeur(2)))}}});
    const RefDocument stock = documents().document(chemin);
    // Stored as functions so that each write starts inside the try block below. Building the list
    // from tasks would start them all at once, since they run as soon as they are created.
    const QList<std::function<QCoro::Task<>()>> ecritures = {
        [&] {
            // Changes a field other than the lots.
            return documents().mettreAJour(stock, Carte{{QStringLiteral("qte_totale"), 99}});
        },
        [&] {
            // Drops the lot that still holds 2 along with the empty one.
            return documents().mettreAJour(stock, Carte{{QStringLiteral("lots"), Liste{}}});
        },
        [&] {
            // Keeps both lots but swaps them, so even a new order is refused.
            return documents().mettreAJour(
                stock,
                Carte{{QStringLiteral("lots"), Liste{Valeur(lot(Valeur(2))), Valeur(lot(Valeur(0)))}}});
        },
        [&] {
            // Creates a stock document that does not exist yet.
            return documents().definir(documents().document(chemin + QStringLiteral("-neuf")),
                                       Carte{{QStringLiteral("lots"), Liste{}}});
        },
        [&] { return documents().supprimer(stock); },
    };
    for (const auto& ecriture : ecritures) {
        try {
            attendre(ecriture());
            QFAIL("écriture acceptée");
        } catch (const ErreurCloud& e) {
            QCOMPARE(e.code(), QStringLiteral("permission-denied"));
        }
    }
    // The one accepted change removes the empty lot and leaves the other as it was. The total read
    // afterwards is still 2, so the refused 99 left no trace.
    attendre(documents().mettreAJour(stock, Carte{{QStringLiteral("lots"), Liste{Valeur(lot(Valeur(2)))}}}));
    QCOMPARE(document(QStringLiteral("stocks/a1"))->valeur(QStringLiteral("qte_totale")), Valeur(2));
}

void TestArticleRepository::prfCombinaison()
{
    ArticlesTableData a;
    a.id = QStringLiteral("A");
    // The two values differ so that the result shows which one is used: with a quantity of 2,
    // prf_enc gives 6 and the other field would give 2.
    a.configAchatJson = QStringLiteral("{\"prf_enc\":3,\"prix_achat_principal_enc\":1}");
    ArticlesTableData c;
    c.id = QStringLiteral("C");
    // A counts 2 × 3 = 6. B is not among the articles given, so it is reported as not found. The
    // null id is skipped without a report, C has no purchase data and adds nothing, and the last A
    // has no quantity and adds nothing. The total is 6, and the margin is 10 − 6 = 4.
    const QList<Carte> composants = {
        Carte{{QStringLiteral("article_id"), QStringLiteral("A")}, {QStringLiteral("quantite"), 2}},
        Carte{{QStringLiteral("article_id"), QStringLiteral("B")}, {QStringLiteral("quantite"), 1}},
        Carte{{QStringLiteral("article_id"), Valeur()}, {QStringLiteral("quantite"), 5}},
        Carte{{QStringLiteral("article_id"), QStringLiteral("C")}, {QStringLiteral("quantite"), 4}},
        Carte{{QStringLiteral("article_id"), QStringLiteral("A")}},
    };
    const AppResultatPrfCombinaison r = calculerPrfCombinaison({a, c}, composants, Nombre(10));
    QCOMPARE(r.prf, Nombre(6));
    QCOMPARE(r.marge, Nombre(4));
    QCOMPARE(r.idsIntrouvables, QStringList{QStringLiteral("B")});
}

void TestArticleRepository::fournisseurParDefaut()
{
    // The shop's starting records are taken out first, so the first look-up, which must find
    // nothing, depends on f1 alone.
    m_env->backend().retirerFichesDeDepart(m_boutique);
    BaseDocuments& d = documents();
    const QString racine = QStringLiteral("boutiques/%1/fournisseurs/").arg(m_boutique);
    // Differs from the expected name only by its lower-case first letter, which shows that the
    // match is case-sensitive.
    attendre(d.definir(d.document(racine + QStringLiteral("f1")),
                       Carte{{QStringLiteral("raison_sociale"), QStringLiteral("fournisseur par défaut")}}));
    QCOMPARE(attendre(depot().recupererFournisseurParDefaut(m_boutique)).has_value(), false);
    attendre(d.definir(d.document(racine + QStringLiteral("f2")),
                       Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Fournisseur par défaut")}}));
    const std::optional<AppFournisseurResume> f = attendre(depot().recupererFournisseurParDefaut(m_boutique));
    QVERIFY(f);
    QCOMPARE(f->id, QStringLiteral("f2"));
    QCOMPARE(f->raisonSociale, QStringLiteral("Fournisseur par défaut"));
}

// A unit added offline keeps its id through the replay, so the article that names it stays valid.
void TestArticleRepository::uniteHorsLigneResteValideApresRejeu()
{
    // The synchronisation starts while still online, so the mirror is already running when the
    // unit is added offline.
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    m_conteneur->lire(demarrerSyncProvider);
    m_env->definirEnLigne(*m_conteneur, false);
    const AppCatalogItem unite = attendre(
        m_conteneur->lire(catalogRepositoryProvider)
            ->ajouterElement(m_env->uid(), m_boutique, QStringLiteral("sac"), QStringLiteral("unites")));
    // Twenty characters is the length of an automatic Firestore id, so the unit gets its final id
    // at once and not a "LOCAL-" one.
    QCOMPARE(unite.id.size(), 20);
    QCOMPARE(lire(db().unitesDao().ecouterUnites(m_boutique)).size(), 1);
    AppArticleConfigStock stock;
    stock.uniteBase = unite.id;
    // The article also gets an id reserved in advance, so the document can be read under the same
    // id after the replay.
    const QString article = attendre(depot().creerArticle(
        m_env->uid(), m_boutique, depot().genererIdArticle(m_boutique), infos(QStringLiteral("Ciment")),
        QStringLiteral("physique"), BlocsArticle{.configStock = stock}));
    m_env->definirEnLigne(*m_conteneur, true);
    db().definirLireUidCourant([uid = m_env->uid()] { return std::optional<QString>(uid); });
    // Being online again has not emptied the queue by itself: the unit and the article are both
    // still waiting for the explicit replay below.
    QVERIFY(attendre(db().operationsEnAttenteDao().listerEnAttenteFifo(m_boutique, std::nullopt)).size() ==
            2);
    attendre(m_conteneur->lire(retryQueueServiceProvider)->traiterFile(m_boutique, m_env->uid()));

    QVERIFY(attendre(db().operationsEnAttenteDao().listerEnAttenteFifo(m_boutique, std::nullopt)).isEmpty());
    const Carte stocke = *document(QStringLiteral("articles/") + article);
    const QString uniteBase = stocke.valeur(QStringLiteral("config_stock"))
                                  .carte()
                                  .valeur(QStringLiteral("unite_base"))
                                  .versTexte();
    QCOMPARE(uniteBase, unite.id);
    const std::optional<Carte> doc = document(QStringLiteral("unites/") + uniteBase);
    QVERIFY(doc);
    QCOMPARE(doc->valeur(QStringLiteral("nom")), Valeur(QStringLiteral("sac")));
    QVERIFY(doc->valeur(QStringLiteral("modif_timestamp")).estHorodatage());
    // The mirror kept the row while the creation was queued, and keeps it now that the document exists.
    QTRY_COMPARE(lire(db().unitesDao().ecouterUnites(m_boutique)).size(), 1);
    // One row with the same id means that the replay neither renamed the unit nor added a second
    // row for it.
    QCOMPARE(lire(db().unitesDao().ecouterUnites(m_boutique)).front().id, unite.id);
}

// A QCoreApplication is enough here, as no widget is created. The .moc file is included below
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestArticleRepository)
#include "test_article_repository.moc"
