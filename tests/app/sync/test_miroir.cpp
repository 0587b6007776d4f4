/*
 * Tests the mirror that copies a shop's cloud collections into the local SQLite tables. Documents
 * are written by a second client or straight into the server's store, come back as snapshots to
 * the application's kit and are applied by the sync service; the tests then poll the tables until
 * they match. The environment is shared by the class, so isolation rests on the new shop and cache
 * file that init makes. Nothing is mirrored until the active shop has been set and the sync
 * provider read, in that order.
 */
#include <functional>
#include <memory>
#include <optional>

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/firestore_sync_service_provider.h"
#include "app/core/session/arret_synchronisation.h"
#include "app/core/sync/firestore_sync_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/categories_dao.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/local/daos/emplacements_dao.h"
#include "app/data/local/daos/fournisseurs_dao.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/local/daos/stocks_dao.h"
#include "app/data/local/daos/unites_dao.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/requete_sqlite.h"
#include "platform/sqlite/travailleur_sqlite.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/values/json_texte.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"

namespace
{
// The ids of a table's rows of one shop, sorted.
template <typename D> QStringList ids(const QList<D>& lignes)
{
    // The sort is by text and case-sensitive: r11 comes before r3, and capitals before small
    // letters. Expected lists must be written in the same order.
    QStringList l;
    for (const D& d : lignes)
        l.append(d.id);
    l.sort();
    return l;
}

template <typename T> T lire(const Flux<T>& flux)
{
    // The QTRY macros evaluate their expression again on each try, so each try makes a new read of
    // the table through this function.
    return attendre(flux.premier());
}

// The system's clock, counting the reads of "now".
class HorlogeComptee final : public Horloge
{
public:
    Horodatage maintenant() const override
    {
        ++lectures;
        return Horloge::maintenant();
    }
    // Mutable because maintenant is const. The last test uses the count as a trace of the mirror's
    // activity.
    mutable int lectures = 0;
};

// Stops the mirror the way the session reset's "synchronisation" step does.
const Provider<int> arretProvider = provider(QStringLiteral("arretEssai"), [](Ref& ref) {
    // The stop function needs a Ref, which a test obtains by having a provider's body run; the 0
    // returned has no use.
    arreterSynchronisation(ref);
    return 0;
});
} // namespace

class TestMiroir : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void remplitLesSeptTables();
    void suitLesChangementsDUnAutreClient();
    void suitUneRafaleDeChangements();
    void garderLesCreationsLocalesEnAttente();
    void changementDeBoutiqueAnnuleLesEcoutes();
    void arretParLaReinitialisation();
    void erreursJournaliseesLignesGardees();
    void documentIllisibleSautePuisCorrige_data();
    void documentIllisibleSautePuisCorrige();
    void conteneurDetruitPendantUneEcriture();

private:
    void ecrire(const QString& chemin, Carte champs);
    void supprimer(const QString& chemin);
    void demarrer(const QString& boutique);
    // The keys of the shop's rows in the table that mirrors the collection, sorted.
    QStringList clesDe(const QString& collection);
    AppDatabase& db() { return *m_env->database(*m_conteneur); }

    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    QString m_boutique;
};

void TestMiroir::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
}

void TestMiroir::init()
{
    m_conteneur = m_env->nouveauConteneur();
    m_boutique = m_env->nouvelleBoutique();
    // The tests compare exact lists of ids, so the shop's collections have to start empty.
    m_env->backend().retirerFichesDeDepart(m_boutique);
}

void TestMiroir::cleanup()
{
    // Ends this test's mirror and closes its cache before the next init makes another container;
    // the backend and the kits stay up.
    m_conteneur.reset();
}

// Writes a document under the current shop, by the road that the access rules leave open for its
// collection. Both roads store the document whole, so a field left out of champs disappears from
// an existing one.
void TestMiroir::ecrire(const QString& chemin, Carte champs)
{
    // Stock documents are the backend's own; a client only adds catalogue entries, never rewrites them.
    if (chemin.startsWith(QLatin1String("stocks/")) || chemin.startsWith(QLatin1String("categories/")) ||
        chemin.startsWith(QLatin1String("unites/"))) {
        m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/%2").arg(m_boutique, chemin), champs);
        return;
    }
    BaseDocuments& d = m_env->autreClient().documents();
    attendre(
        d.definir(d.document(QStringLiteral("boutiques/%1/%2").arg(m_boutique, chemin)), std::move(champs)));
}

// The roads differ from those of ecrire: a supplier is written by the second client but deleted on
// the server's side, and a unit the other way round.
void TestMiroir::supprimer(const QString& chemin)
{
    // Clients, suppliers and articles are never deleted by a client.
    if (chemin.startsWith(QLatin1String("clients/")) || chemin.startsWith(QLatin1String("fournisseurs/")) ||
        chemin.startsWith(QLatin1String("articles/"))) {
        m_env->supprimerSurServeur(QStringLiteral("boutiques/%1/%2").arg(m_boutique, chemin));
        return;
    }
    BaseDocuments& d = m_env->autreClient().documents();
    attendre(d.supprimer(d.document(QStringLiteral("boutiques/%1/%2").arg(m_boutique, chemin))));
}

// The shop id must be written first, because reading demarrerSyncProvider starts the mirror for
// the active shop. The value read is not used.
void TestMiroir::demarrer(const QString& boutique)
{
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    m_conteneur->lire(demarrerSyncProvider);
}

QStringList TestMiroir::clesDe(const QString& collection)
{
    // A stock row is identified by its article and the other tables by id. For stocks the query
    // therefore selects article_id from stocks_table.
    const QString cle =
        collection == QLatin1String("stocks") ? QStringLiteral("article_id") : QStringLiteral("id");
    // Table and column names cannot be bound as parameters, so they are inserted as quoted names,
    // while the shop id is a value and is bound. ORDER BY 1 sorts on the first selected column.
    const QString sql = QStringLiteral("SELECT \"%1\" FROM \"%2_table\" WHERE boutique_id = ? ORDER BY 1")
                            .arg(cle, collection);
    // The query runs on the database's worker, hence the copies of the text and the shop id in the
    // closure. Parameters count from 1 and result columns from 0, as in SQLite itself.
    return attendre(
        db().travailleur().executer<QStringList>([sql, boutique = m_boutique](ConnexionSqlite& c) {
            RequeteSqlite& r = c.requeteEnCache(sql);
            r.lier(1, boutique);
            QStringList cles;
            while (r.etape())
                cles.append(r.texte(0));
            return cles;
        }));
}

// Gives the seven collections small documents before the mirror starts, so that their first
// snapshots already hold them. The checks then look at how missing fields are filled in and how
// nested maps and lists are stored.
void TestMiroir::remplitLesSeptTables()
{
    Carte infos;
    infos.inserer(QStringLiteral("nom"), QStringLiteral("Savon"));
    // An integer in the cloud; the row must give it back as the real number 500.0.
    infos.inserer(QStringLiteral("prix_vente_ht"), 500);
    infos.inserer(QStringLiteral("tarifs"), Carte{{QStringLiteral("vip"), 450}});
    Carte article;
    article.inserer(QStringLiteral("type"), QStringLiteral("physique"));
    article.inserer(QStringLiteral("infos_generales"), infos);
    ecrire(QStringLiteral("articles/a1"), article);
    // A service article with no stock settings, the opposite of a1: its service column must be
    // filled and its stock column left null.
    ecrire(QStringLiteral("articles/a2"),
           Carte{{QStringLiteral("type"), QStringLiteral("service")},
                 {QStringLiteral("config_service"), Carte{{QStringLiteral("duree_execution_minutes"), 45}}}});
    ecrire(QStringLiteral("emplacements/e1"), Carte{{QStringLiteral("site"), QStringLiteral("Douala")},
                                                    {QStringLiteral("bay"), QStringLiteral("B2")}});
    ecrire(QStringLiteral("fournisseurs/f1"),
           Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Sodeca")}});
    ecrire(QStringLiteral("categories/c1"), Carte{{QStringLiteral("nom"), QStringLiteral("Hygiène")}});
    ecrire(QStringLiteral("unites/u1"), Carte{{QStringLiteral("nom"), QStringLiteral("carton")}});
    ecrire(QStringLiteral("clients/k1"), Carte{{QStringLiteral("nom"), QStringLiteral("Mbarga")}});
    const Horodatage expiration =
        Horodatage::depuisMillisecondes(1767222000500); // 2026-01-01 00:00:00.5 local
    // The date is a timestamp in the cloud but local text inside lotsJson: 1767222000500 ms
    // becomes 2026-01-01T00:00:00.500. The quantity keeps its integer form, 4 and not 4.0.
    Carte lot{{QStringLiteral("num_lot"), QStringLiteral("L1")},
              {QStringLiteral("qte"), 4},
              {QStringLiteral("date_exp"), expiration}};
    ecrire(QStringLiteral("stocks/a1"), Carte{{QStringLiteral("qte_totale"), 4},
                                              {QStringLiteral("par_emplacement"), Valeur()},
                                              {QStringLiteral("lots"), Liste{Valeur(lot)}}});
    // A stock row keeps the dates it holds.
    StocksTableCompanion ancien;
    // The stock document has no such date, so it survives only if the mirror's write leaves that
    // column alone. 1700000000 s falls on 14 November 2023.
    ancien.articleId = QStringLiteral("a1");
    ancien.boutiqueId = m_boutique;
    ancien.derniereEntree = std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(1700000000));
    attendre(db().stocksDao().upsertStock(ancien));

    demarrer(m_boutique);

    // One wait per table, since the collections arrive as separate snapshots and in no order that
    // the test could rely on.
    QTRY_COMPARE(ids(lire(db().articlesDao().ecouterArticles(m_boutique))),
                 QStringList({QStringLiteral("a1"), QStringLiteral("a2")}));
    QTRY_COMPARE(ids(lire(db().emplacementsDao().ecouterEmplacements(m_boutique))),
                 QStringList{QStringLiteral("e1")});
    QTRY_COMPARE(ids(lire(db().fournisseursDao().ecouterFournisseurs(m_boutique))),
                 QStringList{QStringLiteral("f1")});
    QTRY_COMPARE(ids(lire(db().categoriesDao().ecouterCategories(m_boutique))),
                 QStringList{QStringLiteral("c1")});
    QTRY_COMPARE(ids(lire(db().unitesDao().ecouterUnites(m_boutique))), QStringList{QStringLiteral("u1")});
    QTRY_COMPARE(ids(lire(db().clientsDao().ecouterClients(m_boutique))), QStringList{QStringLiteral("k1")});
    // The row was inserted before the start, so the dereference is valid on the first try; the
    // wait is on the quantity and not on the row's presence.
    QTRY_VERIFY(lire(db().stocksDao().ecouterStockArticle(QStringLiteral("a1")))->qteTotale == 4.0);

    QList<ArticlesTableData> articles = lire(db().articlesDao().ecouterArticles(m_boutique));
    // The query's order is not relied on: after this sort, index 0 is a1 and index 1 is a2.
    std::sort(articles.begin(), articles.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    const ArticlesTableData& savon = articles[0];
    QCOMPARE(savon.nom, QStringLiteral("Savon"));
    QCOMPARE(savon.statut, QStringLiteral("actif"));
    QCOMPARE(savon.prixVenteHt, 500.0);
    QCOMPARE(savon.tarifsJson, std::optional<QString>(QStringLiteral("{\"vip\":450}")));
    // The document of a1 has no stock settings, yet a physical article gets a complete default
    // object with pièce as its base unit and null limits. Comparing the whole text also pins the
    // order of its keys.
    QCOMPARE(savon.configStockJson,
             std::optional<QString>(QStringLiteral(
                 "{\"unite_base\":\"pièce\",\"conditionnements\":[],\"seuil_min\":null,\"seuil_max\":null,"
                 "\"lot_commande\":null,\"delai_reappro\":null,\"emplacement_prefere_id\":null}")));
    QVERIFY(savon.configAchatJson.has_value());
    QVERIFY(!savon.configServiceJson && !savon.composantsJson);
    // Filled in although the document was written without a modification time of its own.
    QVERIFY(savon.modifTimestamp.has_value());
    const ArticlesTableData& service = articles[1];
    QVERIFY(!service.configStockJson && service.configAchatJson && !service.composantsJson);
    QVERIFY(service.configServiceJson->contains(QStringLiteral("\"duree_execution_minutes\":45")));

    const EmplacementsTableData e = lire(db().emplacementsDao().ecouterEmplacements(m_boutique)).first();
    QCOMPARE(e.site, QStringLiteral("Douala"));
    QCOMPARE(e.bay, std::optional<QString>(QStringLiteral("B2")));
    QCOMPARE(e.row, std::nullopt);
    QCOMPARE(e.statut, QStringLiteral("actif"));
    const ClientsTableData k = lire(db().clientsDao().ecouterClients(m_boutique)).first();
    // The client document holds a name alone, so the status and the zero points are defaults.
    QCOMPARE(k.statut, QStringLiteral("actif"));
    QCOMPARE(k.pointsFidelite, 0.0);
    QCOMPARE(lire(db().unitesDao().ecouterUnites(m_boutique)).first().nom, QStringLiteral("carton"));

    const StocksTableData s = *lire(db().stocksDao().ecouterStockArticle(QStringLiteral("a1")));
    QCOMPARE(s.boutiqueId, m_boutique);
    // The field is present in the document with a null value; it must end as a null column and not
    // as JSON text.
    QCOMPARE(s.parEmplacementJson, std::nullopt);
    QCOMPARE(s.lotsJson, std::optional<QString>(QStringLiteral(
                             "[{\"num_lot\":\"L1\",\"qte\":4,\"date_exp\":\"2026-01-01T00:00:00.500\"}]")));
    QCOMPARE(s.derniereEntree, std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(1700000000)));
}

void TestMiroir::suitLesChangementsDUnAutreClient()
{
    // Two suppliers and a client are in place before the start, so the first snapshots are known
    // to be applied before the changes begin.
    ecrire(QStringLiteral("fournisseurs/f1"),
           Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Sodeca")}});
    ecrire(QStringLiteral("fournisseurs/f2"),
           Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Alucam")}});
    ecrire(QStringLiteral("clients/k1"), Carte{{QStringLiteral("nom"), QStringLiteral("Mbarga")}});
    demarrer(m_boutique);
    QTRY_COMPARE(ids(lire(db().fournisseursDao().ecouterFournisseurs(m_boutique))),
                 QStringList({QStringLiteral("f1"), QStringLiteral("f2")}));
    QTRY_COMPARE(lire(db().clientsDao().ecouterClients(m_boutique)).size(), 1);
    // Starting the same shop again keeps the running listeners.
    demarrer(m_boutique);
    // A further start, made on the service itself and not through the provider, must leave the
    // listeners as they are.
    m_conteneur->lire(firestoreSyncServiceProvider)->demarrerToutesLesSync(m_boutique);

    ecrire(QStringLiteral("fournisseurs/f1"),
           Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Sodeca SA")},
                 {QStringLiteral("statut"), QStringLiteral("inactif")}});
    supprimer(QStringLiteral("fournisseurs/f2"));
    ecrire(QStringLiteral("fournisseurs/f3"),
           Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Chococam")}});
    QTRY_COMPARE(ids(lire(db().fournisseursDao().ecouterFournisseurs(m_boutique))),
                 QStringList({QStringLiteral("f1"), QStringLiteral("f3")}));
    QTRY_COMPARE(lire(db().fournisseursDao().ecouterFournisseurs(m_boutique)).first().statut,
                 QStringLiteral("inactif"));
    const QList<FournisseursTableData> f = lire(db().fournisseursDao().ecouterFournisseurs(m_boutique));
    // The wait above has shown that f1 is present, so the search result is used without comparing
    // it to the end.
    QCOMPARE(std::find_if(f.begin(), f.end(), [](const auto& l) { return l.id == QLatin1String("f1"); })
                 ->raisonSociale,
             QStringLiteral("Sodeca SA"));

    // An emptied collection deletes every row of the shop.
    supprimer(QStringLiteral("clients/k1"));
    QTRY_VERIFY(lire(db().clientsDao().ecouterClients(m_boutique)).isEmpty());

    // Quick successive snapshots: the table ends equal to the last one.
    for (int i = 0; i < 12; ++i)
        ecrire(QStringLiteral("clients/r%1").arg(i), Carte{{QStringLiteral("nom"), QStringLiteral("R")}});
    // Deletes r0, r2 and so on up to r10, which leaves the six odd numbers. In text order r11
    // comes right after r1.
    for (int i = 0; i < 12; i += 2)
        supprimer(QStringLiteral("clients/r%1").arg(i));
    const QStringList restants{QStringLiteral("r1"), QStringLiteral("r11"), QStringLiteral("r3"),
                               QStringLiteral("r5"), QStringLiteral("r7"),  QStringLiteral("r9")};
    // Thirty seconds in place of the usual five: twelve writes and six deletions may bring as many
    // snapshots to apply.
    QTRY_COMPARE_WITH_TIMEOUT(ids(lire(db().clientsDao().ecouterClients(m_boutique))), restants, 30000);
    // An older snapshot applied late would bring deleted rows back; the pause leaves it time to
    // show before the second comparison.
    QTest::qWait(300);
    QCOMPARE(ids(lire(db().clientsDao().ecouterClients(m_boutique))), restants);
}

// Another client changes articles, locations and suppliers in bursts: the snapshots that arrive while
// the mirror applies one wait (the latest replacing the others), and each table ends equal to its
// collection.
void TestMiroir::suitUneRafaleDeChangements()
{
    // Started on empty collections, so the documents below all arrive as changes to a running
    // mirror.
    demarrer(m_boutique);
    const QStringList restants{QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d4"),
                               QStringLiteral("d5"), QStringLiteral("d7"), QStringLiteral("d8")};
    // Writes d0 to d9, then deletes d0, d3, d6 and d9, which leaves the six ids in restants.
    // Nothing here waits for the mirror, so snapshots can pile up behind the one being applied.
    const auto rafale = [this](const QString& collection, const std::function<Carte(int)>& champs) {
        for (int i = 0; i < 10; ++i)
            ecrire(QStringLiteral("%1/d%2").arg(collection).arg(i), champs(i));
        for (int i = 0; i < 10; i += 3)
            supprimer(QStringLiteral("%1/d%2").arg(collection).arg(i));
    };

    // The number in the name ties a row to its document: d8 must end as F8, so the last check sees
    // wrong content as well as wrong ids.
    rafale(QStringLiteral("fournisseurs"), [](int i) {
        return Carte{{QStringLiteral("raison_sociale"), QStringLiteral("F%1").arg(i)}};
    });
    rafale(QStringLiteral("emplacements"), [](int i) {
        return Carte{{QStringLiteral("site"), QStringLiteral("S%1").arg(i)}};
    });
    rafale(QStringLiteral("articles"), [](int i) {
        return Carte{{QStringLiteral("infos_generales"),
                      Carte{{QStringLiteral("nom"), QStringLiteral("A%1").arg(i)}}}};
    });
    QTRY_COMPARE_WITH_TIMEOUT(ids(lire(db().fournisseursDao().ecouterFournisseurs(m_boutique))), restants,
                              30000);
    QTRY_COMPARE_WITH_TIMEOUT(ids(lire(db().emplacementsDao().ecouterEmplacements(m_boutique))), restants,
                              30000);
    QTRY_COMPARE_WITH_TIMEOUT(ids(lire(db().articlesDao().ecouterArticles(m_boutique))), restants, 30000);
    const QList<FournisseursTableData> f = lire(db().fournisseursDao().ecouterFournisseurs(m_boutique));
    QCOMPARE(std::find_if(f.begin(), f.end(), [](const auto& l) { return l.id == QLatin1String("d8"); })
                 ->raisonSociale,
             QStringLiteral("F8"));
}

// A row whose creation waits in the queue stays, whatever the form of its id (a temporary one or one
// drawn on the device); the others that left the collection go.
void TestMiroir::garderLesCreationsLocalesEnAttente()
{
    const QString predefini = QStringLiteral("Pr3d3f1n1Id000000001");
    // Two local rows for each form of id. In both pairs the first will have a queued creation and
    // the second will not.
    for (const QString& id : {QStringLiteral("LOCAL-0f1e2d3c-1"), QStringLiteral("LOCAL-0f1e2d3c-2"),
                              predefini, QStringLiteral("Pr3d3f1n1Id000000002")}) {
        CategoriesTableCompanion c;
        c.id = id;
        c.boutiqueId = m_boutique;
        c.nom = QStringLiteral("locale");
        attendre(db().categoriesDao().upsertCategorie(c));
    }
    // Queues a creation with the same payload keys as an offline write by the service. The row's
    // id is given nowhere but in this payload, so the mirror has to look inside it to know which
    // rows are waiting.
    const auto enFile = [this](const QString& id, bool idPredefini) {
        const QString payload = QString::fromUtf8(versJsonTexte(
            Carte{{QStringLiteral("collection_cible"), QStringLiteral("categories")},
                  {QStringLiteral("operation"), QStringLiteral("creation")},
                  {QStringLiteral("id_local_temporaire"), id},
                  {QStringLiteral("utilise_id_predefini"), idPredefini},
                  {QStringLiteral("donnees"), Carte{{QStringLiteral("nom"), QStringLiteral("locale")}}}}));
        attendre(db().operationsEnAttenteDao().ajouterOperation(
            QStringLiteral("appareil"), m_boutique, payload, TypeOperationEnAttente::creationDocument));
    };
    // The two ids ending in 2 get no operation: being in neither the queue nor the collection,
    // their rows must go when the first snapshot is applied.
    enFile(QStringLiteral("LOCAL-0f1e2d3c-1"), false);
    enFile(predefini, true);
    // A document for the snapshot to insert: the wait below expects c1, so it cannot succeed
    // before a snapshot has been applied.
    ecrire(QStringLiteral("categories/c1"), Carte{{QStringLiteral("nom"), QStringLiteral("Hygiène")}});

    demarrer(m_boutique);
    QTRY_COMPARE(ids(lire(db().categoriesDao().ecouterCategories(m_boutique))),
                 QStringList({QStringLiteral("LOCAL-0f1e2d3c-1"), predefini, QStringLiteral("c1")}));
}

void TestMiroir::changementDeBoutiqueAnnuleLesEcoutes()
{
    const QString a = m_boutique;
    ecrire(QStringLiteral("unites/u1"), Carte{{QStringLiteral("nom"), QStringLiteral("kg")}});
    demarrer(a);
    QTRY_COMPARE(ids(lire(db().unitesDao().ecouterUnites(a))), QStringList{QStringLiteral("u1")});

    // The helper ecrire puts documents under m_boutique, so this test changes the member to choose
    // which shop receives a write.
    m_boutique = m_env->nouvelleBoutique();
    const QString b = m_boutique;
    ecrire(QStringLiteral("unites/u2"), Carte{{QStringLiteral("nom"), QStringLiteral("litre")}});
    demarrer(b);
    // Makes the container pass the new shop id on at once, so that the service can be asked for
    // its shop without a wait.
    m_conteneur->propager();
    QCOMPARE(m_conteneur->lire(firestoreSyncServiceProvider)->boutiqueSynchronisee(),
             std::optional<QString>(b));
    QTRY_COMPARE(ids(lire(db().unitesDao().ecouterUnites(b))), QStringList{QStringLiteral("u2")});

    // Shop A is no longer followed; its rows stay.
    m_boutique = a;
    // Written to the shop that is no longer followed, before u4 goes to the followed one. Once u4
    // has arrived, u3 has had time to arrive as well, and the pause adds a margin; shop A must
    // still hold u1 alone.
    ecrire(QStringLiteral("unites/u3"), Carte{{QStringLiteral("nom"), QStringLiteral("sac")}});
    m_boutique = b;
    ecrire(QStringLiteral("unites/u4"), Carte{{QStringLiteral("nom"), QStringLiteral("boîte")}});
    QTRY_COMPARE(ids(lire(db().unitesDao().ecouterUnites(b))),
                 QStringList({QStringLiteral("u2"), QStringLiteral("u4")}));
    QTest::qWait(200);
    QCOMPARE(ids(lire(db().unitesDao().ecouterUnites(a))), QStringList{QStringLiteral("u1")});
}

void TestMiroir::arretParLaReinitialisation()
{
    ecrire(QStringLiteral("emplacements/e1"), Carte{{QStringLiteral("site"), QStringLiteral("Yaoundé")}});
    demarrer(m_boutique);
    QTRY_COMPARE(lire(db().emplacementsDao().ecouterEmplacements(m_boutique)).size(), 1);

    // The stop must be complete when this read returns: the next line asks for the mirrored shop
    // without waiting and expects none.
    m_conteneur->lire(arretProvider);
    QCOMPARE(m_conteneur->lire(firestoreSyncServiceProvider)->boutiqueSynchronisee(), std::nullopt);
    supprimer(QStringLiteral("emplacements/e1"));
    // Nothing signals that a deletion was ignored, so the test can only leave it time to show and
    // then find the row still there.
    QTest::qWait(300);
    QCOMPARE(lire(db().emplacementsDao().ecouterEmplacements(m_boutique)).size(), 1);

    // Started again for the same shop, the mirror follows it again.
    m_conteneur->lire(firestoreSyncServiceProvider)->demarrerToutesLesSync(m_boutique);
    // The deletion made during the stop is not lost: the first snapshot after the restart shows an
    // empty collection, which removes the row.
    QTRY_VERIFY(lire(db().emplacementsDao().ecouterEmplacements(m_boutique)).isEmpty());
}

void TestMiroir::erreursJournaliseesLignesGardees()
{
    // A readable document in each collection gives a row that the later failures could wrongly
    // delete.
    ecrire(QStringLiteral("articles/a1"), Carte{{QStringLiteral("infos_generales"),
                                                 Carte{{QStringLiteral("nom"), QStringLiteral("Savon")}}}});
    ecrire(QStringLiteral("clients/k1"), Carte{{QStringLiteral("nom"), QStringLiteral("Mbarga")}});
    demarrer(m_boutique);
    QTRY_COMPARE(lire(db().articlesDao().ecouterArticles(m_boutique)).size(), 1);
    QTRY_COMPARE(lire(db().clientsDao().ecouterClients(m_boutique)).size(), 1);

    // An article that cannot be read fails its snapshot: nothing of it is written or deleted.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(
                                         "^\\[FirestoreSyncService\\] Erreur sync articles: .+")));
    // The name is a number where text is expected. The message has to be announced before the
    // write that causes it, and the test fails if it does not come.
    ecrire(QStringLiteral("articles/a2"),
           Carte{{QStringLiteral("infos_generales"), Carte{{QStringLiteral("nom"), 12}}}});
    // A client that cannot be read stops its snapshot there; the next snapshot is applied in full.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(
                                         "^\\[FirestoreSyncService\\] Erreur sync clients: .+")));
    // Its id sorts before k1, so the readable document follows the unreadable one, and the row of
    // k1 must survive all the same.
    ecrire(QStringLiteral("clients/k0"), Carte{{QStringLiteral("nom"), true}});
    // Both failures leave the tables as they were, so there is no new state to poll for; hence a
    // plain pause.
    QTest::qWait(500);
    QCOMPARE(ids(lire(db().articlesDao().ecouterArticles(m_boutique))), QStringList{QStringLiteral("a1")});
    QCOMPARE(ids(lire(db().clientsDao().ecouterClients(m_boutique))), QStringList{QStringLiteral("k1")});

    // With k0 gone the collection is readable again, and a snapshot without k1 may then delete its
    // row.
    supprimer(QStringLiteral("clients/k0"));
    supprimer(QStringLiteral("clients/k1"));
    QTRY_VERIFY(lire(db().clientsDao().ecouterClients(m_boutique)).isEmpty());
}

// For each mirrored collection, one field with a value of the wrong type and the same field with a
// correct one. The rows share one test, so the seven tables are held to the same behaviour.
void TestMiroir::documentIllisibleSautePuisCorrige_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<Carte>("illisible");
    QTest::addColumn<Carte>("lisible");
    const auto champ = [](const char* nom, const Valeur& valeur) {
        return Carte{{QString::fromUtf8(nom), valeur}};
    };
    // An article's name sits in a nested map, so here the wrong type is one level further down
    // than in the other rows.
    QTest::newRow("articles") << QStringLiteral("articles")
                              << champ("infos_generales", Carte{{QStringLiteral("nom"), 12}})
                              << champ("infos_generales",
                                       Carte{{QStringLiteral("nom"), QStringLiteral("Savon")}});
    QTest::newRow("emplacements") << QStringLiteral("emplacements") << champ("site", 12)
                                  << champ("site", QStringLiteral("Douala"));
    QTest::newRow("fournisseurs") << QStringLiteral("fournisseurs") << champ("raison_sociale", false)
                                  << champ("raison_sociale", QStringLiteral("Sodis"));
    QTest::newRow("categories") << QStringLiteral("categories") << champ("nom", 3)
                                << champ("nom", QStringLiteral("Boissons"));
    QTest::newRow("unites") << QStringLiteral("unites") << champ("nom", 3)
                            << champ("nom", QStringLiteral("kg"));
    QTest::newRow("clients") << QStringLiteral("clients") << champ("nom", true)
                             << champ("nom", QStringLiteral("Mbarga"));
    // The quantity plays the part that a name or site has elsewhere: text is the wrong type and a
    // number the right one.
    QTest::newRow("stocks") << QStringLiteral("stocks") << champ("qte_totale", QStringLiteral("dix"))
                            << champ("qte_totale", 10);
}

// A document that cannot be read is logged and skipped; the other documents of the collection keep
// being mirrored, and the document is once it has been corrected.
void TestMiroir::documentIllisibleSautePuisCorrige()
{
    QFETCH(QString, collection);
    QFETCH(Carte, illisible);
    QFETCH(Carte, lisible);
    // A readable document in place before the start shows that the collection is being mirrored
    // before the faulty one comes in.
    ecrire(collection + QStringLiteral("/d1"), lisible);
    demarrer(m_boutique);
    QTRY_COMPARE(clesDe(collection), QStringList{QStringLiteral("d1")});

    QTest::ignoreMessage(
        QtDebugMsg,
        QRegularExpression(QStringLiteral("^\\[FirestoreSyncService\\] Erreur sync %1: .+").arg(collection)));
    ecrire(collection + QStringLiteral("/d2"), illisible);
    ecrire(collection + QStringLiteral("/d3"), lisible);
    // When d3 arrives, d2 is already in the collection, so seeing its row shows that the
    // unreadable document did not hold back the others.
    QTRY_COMPARE(clesDe(collection), (QStringList{QStringLiteral("d1"), QStringLiteral("d3")}));

    // Rewriting the document is enough: the next snapshot contains a readable d2, and its row
    // appears without a restart.
    ecrire(collection + QStringLiteral("/d2"), lisible);
    QTRY_COMPARE(clesDe(collection),
                 (QStringList{QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3")}));

    // A mirrored document that becomes unreadable keeps its row as it was.
    QTest::ignoreMessage(
        QtDebugMsg,
        QRegularExpression(QStringLiteral("^\\[FirestoreSyncService\\] Erreur sync %1: .+").arg(collection)));
    ecrire(collection + QStringLiteral("/d1"), illisible);
    ecrire(collection + QStringLiteral("/d4"), lisible);
    // Four rows means d1 to d4: the snapshot that added d4 contained the unreadable d1, and
    // deleting its row would have left three.
    QTRY_COMPARE(clesDe(collection).size(), 4);
}

// The container goes while the mirror writes a snapshot and the next one waits: nothing of the mirror
// runs afterwards (the database's clock, owned with the container, is never read again) and the
// database is released once the pending statement has answered.
void TestMiroir::conteneurDetruitPendantUneEcriture()
{
    // The folder and the clock are declared before the container and so destroyed after it: the
    // database has its file in the one and uses the other by reference.
    QTemporaryDir dossier;
    HorlogeComptee horloge;
    const QString fichier = dossier.filePath(QStringLiteral("cache.sqlite"));
    // A container of its own, because the one made by init has a database on the system's clock,
    // which counts nothing.
    auto conteneur = std::make_unique<Conteneur>(
        std::vector<Surcharge>{appDatabaseProvider.surchargerPar([fichier, &horloge](Ref& ref) {
            auto database =
                std::make_shared<AppDatabase>([fichier]() { return ConnexionSqlite(fichier); }, horloge);
            // Closes the database when the container releases it. The callback's copy of the
            // pointer keeps the object alive until then.
            ref.surLiberation([database]() { database->fermer(); });
            return database;
        })});
    // A weak pointer, so that the test does not keep the database alive itself and expired() tells
    // when the last owner has let go.
    std::weak_ptr<AppDatabase> database = conteneur->lire(appDatabaseProvider);

    // The worker thread is held: the mirror's writes wait behind.
    auto verrou = std::make_shared<QSemaphore>();
    // A failed check leaves the test early, and this guard then frees the worker. Being declared
    // after the container it runs before the container's destruction, which would otherwise meet a
    // worker that is still blocked.
    auto liberer = qScopeGuard([verrou]() { verrou->release(); });
    // The semaphore starts at zero, so the worker blocks in this job until a release, and jobs
    // sent later wait in line behind it.
    database.lock()->travailleur().soumettre([verrou](ConnexionSqlite&) { verrou->acquire(); },
                                             [](std::exception_ptr) {});
    conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    conteneur->lire(demarrerSyncProvider);
    // One reading of the clock for each of the seven collections: their first snapshots have been
    // taken up, while the writes are stuck behind the held worker.
    QTRY_COMPARE(horloge.lectures, 7);

    // A second snapshot of the units arrives while the first one's write waits.
    BaseDocuments& documents = m_env->kit().documents();
    // Set by a snapshot that contains documents, because the first one may show the collection
    // still empty and must not count.
    bool recu = false;
    // A witness on the same collection and through the application's kit. It tells when the new
    // snapshot has reached the client, which the mirror cannot show while its write is held.
    Abonnement temoin =
        documents
            .ecouter(
                RequeteCloud(documents.collection(QStringLiteral("boutiques/%1/unites").arg(m_boutique))))
            .ecouter([&recu](const InstantaneRequete& i) { recu = recu || !i.documents.empty(); },
                     [](std::exception_ptr) {});
    ecrire(QStringLiteral("unites/u1"), Carte{{QStringLiteral("nom"), QStringLiteral("kg")}});
    QTRY_VERIFY(recu);
    // The witness may be called before the mirror's own listener; the pause covers the difference.
    QTest::qWait(100);
    // The witness has done its part, and its callback refers to a local variable of this test, so
    // it must not stay subscribed.
    temoin.annuler();

    // The statements sent run before the container's end returns; their answers come afterwards.
    liberer.dismiss();
    // Released by hand just before the container goes, so that its end falls while the held writes
    // are being carried out. With the guard dismissed, the semaphore is released once.
    verrou->release();
    conteneur.reset();
    // The wait runs the event loop, through which the worker's answers come back; the database can
    // expire once they have been delivered.
    QTRY_VERIFY(database.expired());
    // Still seven: taking up the waiting snapshot of the units would have read the clock an eighth
    // time.
    QCOMPARE(horloge.lectures, 7);
}

// Runs the class under a QCoreApplication, whose event loop the waits rely on. The moc file is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestMiroir)
#include "test_miroir.moc"
