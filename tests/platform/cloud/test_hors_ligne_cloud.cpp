/*
 * Takes kits that keep a local copy on disk through outages, restarts and reconnections, and
 * compares what they answer with what the backend holds. Each test starts signed in, with an empty
 * folder and a new kit, and cleanup() brings the backend back if a test left it stopped. Going
 * offline is done in two ways: stopping the backend, or telling the kit with definirEnLigne(false)
 * while the backend still runs. Where the backend's own state matters, a second kit with separate
 * storage reads it, so the tested kit's copy and queue cannot hide a difference.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <QTemporaryDir>
#include <QTest>

#include "attente_cloud.h"
#include "backend_test_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/stockage_securise.h"

namespace
{

// Declared ahead because idsDernier() calls it before its definition.
QString ids(const InstantaneRequete& r);

// The ids of the last result, "-" before the first one.
QString idsDernier(const Recu<InstantaneRequete>& recu)
{
    // The dash keeps "no snapshot yet" apart from an empty result, which gives an empty string. It
    // also avoids asking for the last value of an empty list.
    return recu.valeurs.empty() ? QStringLiteral("-") : ids(recu.dernier());
}

// The ids stay in result order, so comparing a local result with the server's also compares their
// sorting.
QString ids(const InstantaneRequete& r)
{
    QStringList l;
    for (const InstantaneDocument& d : r.documents) {
        l.append(d.id());
    }
    return l.join(QLatin1Char(','));
}

// Queries of one collection, with the backend's semantics to match.
std::vector<std::pair<const char*, RequeteCloud>> requetesEssai(const QString& collection)
{
    // Each entry below starts from this constant base, so no filter or sort carries over from one
    // entry to the next.
    const RequeteCloud r{RefCollection(collection)};
    const auto sur = [](const char* champ, OperateurFiltre op, Valeur v) {
        return FiltreCloud::sur(QString::fromLatin1(champ), op, std::move(v));
    };
    // The position in this list is the test's row number and the label is the row's name. The data
    // function and the test both call this function, so the order must not depend on the
    // collection passed in. A new entry must match at least one of the test's documents, because
    // an empty server result fails the row.
    return {
        {"égalité", r.filtrer(sur("genre", OperateurFiltre::Egal, QStringLiteral("b")))},
        {"intervalle, ordre implicite", r.filtrer(sur("prix", OperateurFiltre::Superieur, 2))},
        {"entier et réel égaux", r.filtrer(sur("prix", OperateurFiltre::Egal, 3.0))},
        {"différent exclut null et absent",
         r.filtrer(sur("genre", OperateurFiltre::Different, QStringLiteral("a")))},
        {"est null", r.filtrer(sur("genre", OperateurFiltre::Egal, Valeur()))},
        {"est NaN", r.filtrer(sur("prix", OperateurFiltre::Egal, std::nan("")))},
        {"dans",
         r.filtrer(sur("genre", OperateurFiltre::Dans, Liste{QStringLiteral("a"), QStringLiteral("c")}))},
        {"pas dans", r.filtrer(sur("genre", OperateurFiltre::PasDans, Liste{QStringLiteral("a")}))},
        {"tableau contient", r.filtrer(sur("tags", OperateurFiltre::ContientTableau, QStringLiteral("t1")))},
        {"contient un de", r.filtrer(sur("tags", OperateurFiltre::ContientUnDe,
                                         Liste{QStringLiteral("t2"), QStringLiteral("t9")}))},
        {"ou", r.filtrer(FiltreCloud::ou({sur("genre", OperateurFiltre::Egal, QStringLiteral("a")),
                                          sur("prix", OperateurFiltre::InferieurOuEgal, 1)}))},
        {"tri descendant, limite", r.trierPar(QStringLiteral("prix"), true).limiter(3)},
        {"derniers", r.trierPar(QStringLiteral("prix")).limiterAuxDerniers(2)},
        {"curseurs", r.trierPar(QStringLiteral("prix")).commencerApres(Liste{1}).finirA(Liste{3})},
        {"champ imbriqué", r.trierPar(QStringLiteral("stock.quantite"))},
        {"nom du document", r.filtrer(sur("__name__", OperateurFiltre::Superieur, QStringLiteral("d3")))},
    };
}

} // namespace

// The kit's local copy against the real backend: reads, listeners and writes offline, the queue kept
// across restarts and sent once.
class TestHorsLigneCloud : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void parcoursHorsLigneEtReprise();
    void ecritureRefuseeALaReconnexion();
    void drapeauHorsLigneSansTentativeReseau();
    void requetesEvalueesCommeLeServeur_data();
    void requetesEvalueesCommeLeServeur();
    void evictionAuDelaDeLaTaille();

private:
    // The default of 100 MiB is far above what these tests store, so eviction matters just in the
    // test that passes its own limit.
    std::unique_ptr<KitCloud> nouveauKit(qint64 tailleMax = 100 * 1024 * 1024);

    std::unique_ptr<BackendTestCloud> m_backend;
    // Outlives the individual kits, which is how a kit built after a restart finds the session of
    // the previous one.
    StockageSecuriseMemoire m_stockage;
    // Declared before m_kit so that the kit is destroyed before the folder it works in is deleted.
    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<KitCloud> m_kit;
    QString m_email;
    QString m_uid;
    QString m_collection;
    int m_numero = 0;
};

// Needs m_dossier to be set. A second call within one test uses the same folder and the same
// secure storage, which stands for the application being restarted; the options are a local copy,
// changed for this kit alone.
std::unique_ptr<KitCloud> TestHorsLigneCloud::nouveauKit(qint64 tailleMax)
{
    OptionsCloud o = m_backend->options();
    o.dossierCopieLocale = m_dossier->path();
    o.tailleMaxCopieLocale = tailleMax;
    return std::make_unique<KitCloud>(o, m_stockage, Horloge::systeme());
}

void TestHorsLigneCloud::initTestCase()
{
    m_backend = std::make_unique<BackendTestCloud>();
    m_email = m_backend->nouvelEmail();
    // Sign-up uses throwaway storage and a throwaway kit. The kits under test sign in for
    // themselves in init().
    StockageSecuriseMemoire stockage;
    auto kit = m_backend->nouveauKit(stockage);
    m_uid = attendre(kit->auth().inscrire(m_email, QStringLiteral("secret1"))).uid;
}

void TestHorsLigneCloud::init()
{
    m_collection = QStringLiteral("utilisateurs/%1/hors_ligne%2").arg(m_uid).arg(++m_numero);
    // The folder must exist before nouveauKit() reads its path. Replacing the old one deletes it,
    // which is fine because cleanup() has already destroyed the kit that used it.
    m_dossier = std::make_unique<QTemporaryDir>();
    m_kit = nouveauKit();
    attendre(m_kit->auth().connecter(m_email, QStringLiteral("secret1")));
}

// Qt Test calls this after a failed test too. A test that fails between stopping and restarting
// the backend would otherwise make the sign-in of the next init() fail.
void TestHorsLigneCloud::cleanup()
{
    m_kit.reset();
    if (!m_backend->enMarche()) {
        m_backend->redemarrer();
    }
}

void TestHorsLigneCloud::parcoursHorsLigneEtReprise()
{
    BaseDocuments& d = m_kit->documents();
    const RefCollection c = d.collection(m_collection);
    const RefDocument a = c.document(QStringLiteral("a"));
    attendre(d.definir(a, {{QStringLiteral("n"), 1}, {QStringLiteral("tags"), Liste{QStringLiteral("x")}}}));
    QCOMPARE(attendre(d.lire(a)).champ(QStringLiteral("n")), Valeur(1));
    Recu<InstantaneRequete> requete;
    requete.ecouter(d.ecouter(RequeteCloud(c).trierPar(QStringLiteral("n"))));
    // No snapshot may have arrived yet, so the form that accepts an empty list is polled.
    QTRY_COMPARE(idsDernier(requete), QStringLiteral("a"));

    m_backend->arreter();
    // With no source given, a read falls back to the copy when the backend is unreachable. Asking
    // for the server explicitly, as below, gives an error instead.
    const InstantaneDocument lu = attendre(d.lire(a));
    QVERIFY(lu.metadonnees().depuisCache);
    QCOMPARE(lu.champ(QStringLiteral("n")), Valeur(1));
    const auto serveur = erreurCloudDe(d.lire(a, SourceLecture::Serveur));
    QVERIFY(serveur);
    QCOMPARE(serveur->code(), QStringLiteral("unavailable"));
    QTRY_VERIFY(requete.dernier().metadonnees.depuisCache);
    // A query never listened to is evaluated on the copy.
    Recu<InstantaneRequete> filtree;
    // The limit is chosen around the coming writes: a has n = 1 and is left out at first, then the
    // increment takes it to 2 and into the result, along with the added document at 5.
    filtree.ecouter(
        d.ecouter(RequeteCloud(c).filtrer(QStringLiteral("n"), OperateurFiltre::SuperieurOuEgal, 2)));
    QTRY_COMPARE(filtree.valeurs.size(), size_t(1));
    QVERIFY(filtree.dernier().metadonnees.depuisCache);
    QCOMPARE(ids(filtree.dernier()), QString());

    // Offline writes show once read with the copy, pending; their calls wait for the backend.
    auto increment =
        d.mettreAJour(a, {{QStringLiteral("n"), Sentinelle::incrementer(1)},
                          {QStringLiteral("tags"), Sentinelle::unionTableau({QStringLiteral("y")})}});
    auto ajout = d.ajouter(c, {{QStringLiteral("n"), 5}});
    // The added document's id is generated, so ids are counted, not named. Splitting an empty
    // string still gives one element, but two elements do mean two documents.
    QTRY_COMPARE(ids(filtree.dernier()).split(QLatin1Char(',')).size(), 2);
    QVERIFY(filtree.dernier().metadonnees.ecrituresEnAttente);
    // This listener is updated separately from the filtered one, so it gets its own wait. Sorted
    // by n, a comes first with 1 + 1 = 2, ahead of 5.
    QTRY_COMPARE(requete.dernier().documents.front().champ(QStringLiteral("n")), Valeur(2));
    QVERIFY(requete.dernier().documents.front().metadonnees().ecrituresEnAttente);
    QVERIFY(!increment.isReady());
    // The body does nothing, yet the transaction still fails: unlike plain writes, transactions
    // are not queued for later.
    const auto transaction =
        erreurCloudDe(d.executerTransaction([](TransactionCloud&) -> QCoro::Task<> { co_return; }));
    QVERIFY(transaction);
    QCOMPARE(transaction->code(), QStringLiteral("unavailable"));

    // The application stops and starts again, still offline: the session and the queue are there.
    requete.abonnement = {};
    // Both subscriptions are dropped before the kit that issued them is replaced.
    filtree.abonnement = {};
    // The reference d belongs to the kit destroyed here and must not be used after this line;
    // relance takes its place.
    m_kit = nouveauKit();
    // Restoring reports the network failure but still leaves the user signed in. Without that
    // user, the queued writes would have no session to go out under.
    const auto reprise = erreurCloudDe(m_kit->auth().restaurer());
    QVERIFY(reprise && reprise->estEchecReseau());
    QCOMPARE(m_kit->auth().utilisateurActuel()->uid, m_uid);
    BaseDocuments& relance = m_kit->documents();
    Recu<InstantaneRequete> apres;
    apres.ecouter(relance.ecouter(RequeteCloud(c).trierPar(QStringLiteral("n"))));
    QTRY_COMPARE(apres.valeurs.size(), size_t(1));
    QCOMPARE(apres.dernier().documents.size(), size_t(2));
    // The new kit has to rebuild this from disk: the stored document has n = 1 and tags x, and the
    // queued update turns them into 2 and x, y.
    QCOMPARE(apres.dernier().documents[0].champ(QStringLiteral("n")), Valeur(2));
    QCOMPARE(apres.dernier().documents[0].champ(QStringLiteral("tags")),
             Valeur(Liste{QStringLiteral("x"), QStringLiteral("y")}));
    QVERIFY(apres.dernier().metadonnees.depuisCache);
    QVERIFY(apres.dernier().metadonnees.ecrituresEnAttente);

    // Back online: each write lands once, and the listener's result is confirmed.
    m_backend->redemarrer();
    // The confirmed result can come in two steps (the restored queue is sent after the listener resumed).
    QTRY_VERIFY_WITH_TIMEOUT(!apres.dernier().metadonnees.ecrituresEnAttente &&
                                 !apres.dernier().metadonnees.depuisCache &&
                                 apres.dernier().documents.size() == 2,
                             15000);
    // The witness has its own storage and session, so it sees what reached the backend and not
    // what m_kit still holds.
    StockageSecuriseMemoire stockage;
    auto temoin = m_backend->nouveauKit(stockage);
    attendre(temoin->auth().connecter(m_email, QStringLiteral("secret1")));
    const InstantaneRequete serveur2 =
        attendre(temoin->documents().lire(RequeteCloud(c).trierPar(QStringLiteral("n"))));
    // The numbers reveal a write sent twice: a repeated increment would give n = 3, and a repeated
    // add could leave a third document.
    QCOMPARE(serveur2.documents.size(), size_t(2));
    QCOMPARE(serveur2.documents[0].champ(QStringLiteral("n")), Valeur(2));
    QCOMPARE(serveur2.documents[1].champ(QStringLiteral("n")), Valeur(5));
}

void TestHorsLigneCloud::ecritureRefuseeALaReconnexion()
{
    BaseDocuments& d = m_kit->documents();
    const RefDocument permis = d.collection(m_collection).document(QStringLiteral("p"));
    const RefDocument interdit = d.document(QStringLiteral("utilisateurs/autre-utilisateur"));
    // Declared before the subscription whose callback fills it by reference, so the callback is
    // dropped first.
    std::vector<EcritureRefusee> refus;
    const Abonnement suivi =
        d.ecrituresRefusees().ecouter([&refus](const EcritureRefusee& r) { refus.push_back(r); });
    Recu<InstantaneDocument> ecoute;
    // No wait separates this listen from the switch to offline, so the test does not rest on the
    // backend's answer for this path.
    ecoute.ecouter(d.ecouter(interdit));

    m_kit->definirEnLigne(false);
    // The write to be refused is queued first. The second one succeeding then shows that a refusal
    // does not block the rest of the queue.
    auto refusee = d.definir(interdit, {{QStringLiteral("x"), 1}});
    auto acceptee = d.definir(permis, {{QStringLiteral("x"), 2}});
    // The emptiness test must come first, since there is no last value until a snapshot arrives.
    QTRY_VERIFY(!ecoute.valeurs.empty() && ecoute.dernier().existe());
    QVERIFY(ecoute.dernier().metadonnees().ecrituresEnAttente);
    // A read limited to the cache takes the queued write into account, although the backend has
    // not accepted it.
    QVERIFY(attendre(d.lire(interdit, SourceLecture::Cache)).existe());

    m_kit->definirEnLigne(true);
    const auto erreur = erreurCloudDe(std::move(refusee));
    QVERIFY(erreur);
    QCOMPARE(erreur->code(), QStringLiteral("permission-denied"));
    attendre(std::move(acceptee));
    // The refusal is reported twice by design, through the call's own error and through this
    // signal. The size is checked without waiting, so the signal must have fired by now, and
    // exactly once.
    QCOMPARE(refus.size(), size_t(1));
    QCOMPARE(refus[0].erreur.code(), QStringLiteral("permission-denied"));
    QCOMPARE(refus[0].ecritures.front().chemin, interdit.chemin());
    // Rolled back in the copy: nothing is known of the document any more.
    QCOMPARE(erreurCloudDe(d.lire(interdit, SourceLecture::Cache))->code(), QStringLiteral("unavailable"));
    // Undoing the refused write leaves the accepted one in the copy.
    QVERIFY(attendre(d.lire(permis, SourceLecture::Cache)).existe());
}

void TestHorsLigneCloud::drapeauHorsLigneSansTentativeReseau()
{
    BaseDocuments& d = m_kit->documents();
    const RefDocument a = d.collection(m_collection).document(QStringLiteral("a"));
    attendre(d.definir(a, {{QStringLiteral("n"), 1}}));
    attendre(d.lire(a));
    StockageSecuriseMemoire stockage;
    auto temoin = m_backend->nouveauKit(stockage);
    attendre(temoin->auth().connecter(m_email, QStringLiteral("secret1")));
    // Changes the backend behind the tested kit, which has no listener to learn of it. The copy
    // stays at 1 while the server has 10, so a value shows where it came from.
    attendre(temoin->documents().definir(a, {{QStringLiteral("n"), 10}}));

    // The backend runs, but the application says offline: the copy answers, writes wait.
    m_kit->definirEnLigne(false);
    const InstantaneDocument lu = attendre(d.lire(a));
    QVERIFY(lu.metadonnees().depuisCache);
    QCOMPARE(lu.champ(QStringLiteral("n")), Valeur(1));
    // A count is not worked out from the copy, even though a is stored there: offline it fails.
    QCOMPARE(erreurCloudDe(d.compter(RequeteCloud(d.collection(m_collection))))->code(),
             QStringLiteral("unavailable"));
    auto ecriture = d.mettreAJour(a, {{QStringLiteral("n"), Sentinelle::incrementer(1)}});
    // Keeps the event loop running for 300 ms, giving a write sent too early the time to finish
    // and be noticed by the two checks below.
    QTest::qWait(300);
    QVERIFY(!ecriture.isReady());
    QCOMPARE(attendre(temoin->documents().lire(a)).champ(QStringLiteral("n")), Valeur(10));

    m_kit->definirEnLigne(true);
    attendre(std::move(ecriture));
    // The increment is applied to the server's value, 10 + 1 = 11. Sending the locally computed
    // result, 1 + 1, would have overwritten it with 2.
    QCOMPARE(attendre(temoin->documents().lire(a)).champ(QStringLiteral("n")), Valeur(11));
    QCOMPARE(attendre(d.lire(a)).champ(QStringLiteral("n")), Valeur(11));
}

void TestHorsLigneCloud::requetesEvalueesCommeLeServeur_data()
{
    QTest::addColumn<int>("numero");
    // The path here is a placeholder, because just the labels and the number of queries are used.
    // Rows carry an index, and the test rebuilds the query for its real collection.
    const auto requetes = requetesEssai(QStringLiteral("utilisateurs/u/eval"));
    for (size_t i = 0; i < requetes.size(); ++i) {
        QTest::newRow(requetes[i].first) << static_cast<int>(i);
    }
}

void TestHorsLigneCloud::requetesEvalueesCommeLeServeur()
{
    QFETCH(int, numero);
    BaseDocuments& d = m_kit->documents();
    // The path is the same for every row, unlike m_collection. Rewriting the same six documents
    // each time leaves the backend unchanged but fills the row's new, empty copy.
    const QString collection = QStringLiteral("utilisateurs/%1/eval").arg(m_uid);
    // The values are picked for the cases where a local evaluator could differ: d2 and d3 hold 3.0
    // and 3, d4 has a price stored as text, d6 has NaN, d3 has a null genre and d5 has none.
    // Several documents also lack tags or stock, which tests filters and sorts on absent fields.
    const std::vector<std::pair<QString, Carte>> documents = {
        {QStringLiteral("d1"),
         {{QStringLiteral("genre"), QStringLiteral("a")},
          {QStringLiteral("prix"), 1},
          {QStringLiteral("tags"), Liste{QStringLiteral("t1")}}}},
        {QStringLiteral("d2"),
         {{QStringLiteral("genre"), QStringLiteral("b")},
          {QStringLiteral("prix"), 3.0},
          {QStringLiteral("stock"), Carte{{QStringLiteral("quantite"), 4}}}}},
        {QStringLiteral("d3"),
         {{QStringLiteral("genre"), Valeur()},
          {QStringLiteral("prix"), 3},
          {QStringLiteral("tags"), Liste{QStringLiteral("t1"), QStringLiteral("t2")}}}},
        {QStringLiteral("d4"),
         {{QStringLiteral("genre"), QStringLiteral("c")},
          {QStringLiteral("prix"), QStringLiteral("5")},
          {QStringLiteral("stock"), Carte{{QStringLiteral("quantite"), 1}}}}},
        {QStringLiteral("d5"), {{QStringLiteral("prix"), 2.5}}},
        {QStringLiteral("d6"),
         {{QStringLiteral("genre"), QStringLiteral("a")}, {QStringLiteral("prix"), std::nan("")}}},
    };
    for (const auto& [id, champs] : documents) {
        attendre(d.definir(RefDocument(collection + QLatin1Char('/') + id), champs));
    }
    const RequeteCloud requete = requetesEssai(collection)[static_cast<size_t>(numero)].second;
    const QString duServeur = ids(attendre(d.lire(requete, SourceLecture::Serveur)));
    // Two empty results would compare equal and prove nothing, so the server has to find
    // something.
    QVERIFY(!duServeur.isEmpty());

    // From here the same query can be answered from the copy alone. The server's ids, order
    // included, serve as the expected result, so no answers are written by hand.
    m_kit->definirEnLigne(false);
    const InstantaneRequete local = attendre(d.lire(requete));
    QVERIFY(local.metadonnees.depuisCache);
    QCOMPARE(ids(local), duServeur);
}

void TestHorsLigneCloud::evictionAuDelaDeLaTaille()
{
    // Replaces the kit made by init(), so signing in again is needed. Four documents with 60
    // characters of text each come to 240, above the limit of 200 even before field names or other
    // overhead.
    m_kit = nouveauKit(200);
    attendre(m_kit->auth().connecter(m_email, QStringLiteral("secret1")));
    BaseDocuments& d = m_kit->documents();
    const RefCollection c = d.collection(m_collection);
    const QString texte(60, QLatin1Char('x'));
    for (const char* id : {"a", "b", "c", "d"}) {
        attendre(d.definir(c.document(QString::fromLatin1(id)), {{QStringLiteral("t"), texte}}));
    }
    Recu<InstantaneDocument> ecoute;
    // Listening marks a as in use. It was written first, so without the listener it would be the
    // natural candidate for removal.
    ecoute.ecouter(d.ecouter(c.document(QStringLiteral("a"))));
    QTRY_COMPARE(ecoute.valeurs.size(), size_t(1));
    // Reading in this order makes b the least recently used of the three and d the most recent,
    // which is what the last two checks rely on. The state of c is left open.
    for (const char* id : {"b", "c", "d"}) {
        attendre(d.lire(c.document(QString::fromLatin1(id))));
    }
    // The listened document stays; the oldest unused ones went.
    QVERIFY(attendre(d.lire(c.document(QStringLiteral("a")), SourceLecture::Cache)).existe());
    QVERIFY(attendre(d.lire(c.document(QStringLiteral("d")), SourceLecture::Cache)).existe());
    // Once evicted, b is unknown to the copy, so a cache read ends in an error and not in a
    // document marked as missing.
    QVERIFY(erreurCloudDe(d.lire(c.document(QStringLiteral("b")), SourceLecture::Cache)));
}

// Starts an event loop without a display. The moc file is included below because the test class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestHorsLigneCloud)
#include "test_hors_ligne_cloud.moc"
