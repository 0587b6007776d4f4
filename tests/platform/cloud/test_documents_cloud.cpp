/*
 * Runs the document API of the cloud kit against a real embedded backend: typed writes and reads,
 * merges, queries, batches, transactions and errors. One backend and one signed-up user serve the
 * whole class, and each test or data row works in a collection of its own beneath that user, so no
 * data needs clearing between them. Tests block on each task in turn, except where transactions
 * must overlap. Failures are judged by their code, and in places by their message or by whether
 * they count as network errors.
 */
#include <limits>
#include <memory>
#include <tuple>

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTest>

#include "attente_cloud.h"
#include "backend/serveur_embarque.h"
#include "backend_test_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/stockage_securise.h"

class TestDocumentsCloud : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each test function and before each data row, not once per class.
    void init();

    void definirPuisLireGardeLesTypes();
    void fusionnerFusionneLesCartes();
    void mettreAJourSuitLesChemins();
    void mettreAJourUnAbsentEchoue();
    void sentinellesAppliquees();
    void ajouterTireUnIdentifiant();
    void supprimerEfface();
    void lectureDepuisCacheIndisponible();

    void filtres_data();
    void filtres();
    void triLimitesEtCurseurs_data();
    void triLimitesEtCurseurs();
    void groupeDeCollectionsEtCompte();
    void grandeReponseDecodeeSurUnTravailleur();

    void lotAtomique();
    void lotVideValide();
    void transactionRejoueeApresConflit();
    void transactionEchoueeAnnulee();
    void transactionsConcurrentes();

    void refusTypeDuServeur();
    void serveurInjoignableIndisponibleVite();

private:
    // Paths start at the signed-in user's own document, where the rules let that user write;
    // initTestCase() must have set m_uid.
    QString chemin(const QString& suffixe) const
    {
        return QStringLiteral("utilisateurs/%1/%2").arg(m_uid, suffixe);
    }
    void remplirArticles();

    // Members are destroyed in reverse order: the kit goes first, then its storage, then the
    // backend it talks to. Keep this order when adding members.
    std::unique_ptr<BackendTestCloud> m_backend;
    StockageSecuriseMemoire m_stockage;
    std::unique_ptr<KitCloud> m_kit;
    QString m_uid;
    QString m_collection;
    int m_numero = 0;
};

void TestDocumentsCloud::initTestCase()
{
    m_backend = std::make_unique<BackendTestCloud>();
    m_kit = m_backend->nouveauKit(m_stockage);
    // The second devices further down sign in to this same account, so they repeat this password.
    m_uid = attendre(m_kit->auth().inscrire(m_backend->nouvelEmail(), QStringLiteral("secret1"))).uid;
    QVERIFY(!m_uid.isEmpty());
}

void TestDocumentsCloud::init()
{
    // The first run gets utilisateurs/<uid>/essais1, the next essais2, and so on. Rows that fill
    // the collection again therefore find it empty.
    m_collection = chemin(QStringLiteral("essais%1").arg(++m_numero));
}

void TestDocumentsCloud::definirPuisLireGardeLesTypes()
{
    BaseDocuments& d = m_kit->documents();
    const RefDocument ref = d.collection(m_collection).document(QStringLiteral("a"));
    // 12 and 12.0 are there to show that integer and real stay apart on the way through the
    // server. The date's 123456000 nanoseconds are exactly 123456 microseconds, so microsecond
    // precision loses nothing.
    const Carte champs{{QStringLiteral("entier"), 12},
                       {QStringLiteral("reel"), 12.0},
                       {QStringLiteral("texte"), QStringLiteral("Café")},
                       {QStringLiteral("liste"), Liste{1, QStringLiteral("x")}},
                       {QStringLiteral("carte"), Carte{{QStringLiteral("k"), true}}},
                       {QStringLiteral("nul"), nullptr},
                       {QStringLiteral("date"), Horodatage(1700000000, 123456000)}};
    attendre(d.definir(ref, champs));

    const InstantaneDocument lu = attendre(d.lire(ref));
    QVERIFY(lu.existe());
    QCOMPARE(lu.id(), QStringLiteral("a"));
    QCOMPARE(lu.cheminParent(), m_collection);
    QVERIFY(lu.donnees() == champs);
    // Asked separately from the comparison above, so a changed number type shows even where the
    // two values would compare equal.
    QVERIFY(lu.champ(QStringLiteral("entier")).estEntier());
    QVERIFY(lu.champ(QStringLiteral("reel")).estReel());
    QCOMPARE(lu.champ(QStringLiteral("carte.k")), Valeur(true));

    // A missing document is not an error: the read succeeds with a snapshot that doesn't exist and
    // has no fields.
    const InstantaneDocument absent =
        attendre(d.lire(d.collection(m_collection).document(QStringLiteral("zz")), SourceLecture::Serveur));
    QVERIFY(!absent.existe());
    QVERIFY(absent.donnees().estVide());
}

void TestDocumentsCloud::fusionnerFusionneLesCartes()
{
    BaseDocuments& d = m_kit->documents();
    const RefDocument ref = d.collection(m_collection).document(QStringLiteral("a"));
    attendre(
        d.definir(ref, {{QStringLiteral("garde"), 1},
                        {QStringLiteral("m"), Carte{{QStringLiteral("x"), 1}, {QStringLiteral("y"), 2}}}}));
    // Merging goes down into the map: m.x stays 1, m.y goes from 2 to 3 and m.z is added. The
    // deletion marker, allowed here, removes garde.
    attendre(
        d.fusionner(ref, {{QStringLiteral("m"), Carte{{QStringLiteral("y"), 3}, {QStringLiteral("z"), 4}}},
                          {QStringLiteral("garde"), Sentinelle::suppression()}}));

    const Carte attendu{
        {QStringLiteral("m"),
         Carte{{QStringLiteral("x"), 1}, {QStringLiteral("y"), 3}, {QStringLiteral("z"), 4}}}};
    QVERIFY(attendre(d.lire(ref)).donnees() == attendu);

    // Merging into a missing document creates it.
    const RefDocument nouveau = d.collection(m_collection).document(QStringLiteral("b"));
    attendre(d.fusionner(nouveau, {{QStringLiteral("n"), 1}}));
    QVERIFY(attendre(d.lire(nouveau)).existe());
}

void TestDocumentsCloud::mettreAJourSuitLesChemins()
{
    BaseDocuments& d = m_kit->documents();
    const RefDocument ref = d.collection(m_collection).document(QStringLiteral("a"));
    attendre(d.definir(ref, {{QStringLiteral("stock"), Carte{{QStringLiteral("quantite"), 1},
                                                             {QStringLiteral("lieu"), QStringLiteral("A")}}},
                             {QStringLiteral("prix"), 5},
                             {QStringLiteral("vieux"), true}}));
    // A dot in a key steps into a map, so only quantite changes and lieu beside it stays.
    // Backticks quote a name that isn't a plain identifier, here because of its hyphen.
    attendre(d.mettreAJour(ref, {{QStringLiteral("stock.quantite"), 7},
                                 {QStringLiteral("vieux"), Sentinelle::suppression()},
                                 {QStringLiteral("`lot-42`.n"), 1}}));

    const InstantaneDocument lu = attendre(d.lire(ref));
    QCOMPARE(lu.champ(QStringLiteral("stock.quantite")), Valeur(7));
    QCOMPARE(lu.champ(QStringLiteral("stock.lieu")), Valeur(QStringLiteral("A")));
    QCOMPARE(lu.champ(QStringLiteral("prix")), Valeur(5));
    QVERIFY(!lu.donnees().contient(QStringLiteral("vieux")));
    // Read through the literal key, which proves that the quoted path made a map named lot-42
    // holding n, without the backticks in the name.
    QCOMPARE(lu.donnees().valeur(QStringLiteral("lot-42"))[QStringLiteral("n")], Valeur(1));
}

// Unlike a merge, an update needs an existing document. The refusal comes from the server, so it
// must not count as a network failure, and it must leave nothing behind.
void TestDocumentsCloud::mettreAJourUnAbsentEchoue()
{
    BaseDocuments& d = m_kit->documents();
    const RefDocument ref = d.collection(m_collection).document(QStringLiteral("absent"));
    const auto erreur = erreurCloudDe(d.mettreAJour(ref, {{QStringLiteral("a"), 1}}));
    QVERIFY(erreur);
    QCOMPARE(erreur->code(), QStringLiteral("not-found"));
    QVERIFY(!erreur->estEchecReseau());
    QVERIFY(!attendre(d.lire(ref)).existe());
}

void TestDocumentsCloud::sentinellesAppliquees()
{
    BaseDocuments& d = m_kit->documents();
    const RefDocument ref = d.collection(m_collection).document(QStringLiteral("a"));
    attendre(d.definir(ref, {{QStringLiteral("n"), 1},
                             {QStringLiteral("tags"), Liste{QStringLiteral("a"), QStringLiteral("b")}}}));
    // The number becomes 1 + 2 = 3. The union adds only what is missing: [a, b] with c and a gives
    // [a, b, c], and the removal below leaves [a, c].
    attendre(d.mettreAJour(ref, {{QStringLiteral("n"), Sentinelle::incrementer(2)},
                                 {QStringLiteral("quand"), Sentinelle::heureServeur()},
                                 {QStringLiteral("tags"),
                                  Sentinelle::unionTableau({QStringLiteral("c"), QStringLiteral("a")})}}));
    attendre(
        d.mettreAJour(ref, {{QStringLiteral("tags"), Sentinelle::retraitTableau({QStringLiteral("b")})}}));

    const InstantaneDocument lu = attendre(d.lire(ref));
    QCOMPARE(lu.champ(QStringLiteral("n")), Valeur(3));
    // The server picks the time, so only its type can be checked.
    QVERIFY(lu.champ(QStringLiteral("quand")).estHorodatage());
    QCOMPARE(lu.champ(QStringLiteral("tags")), Valeur(Liste{QStringLiteral("a"), QStringLiteral("c")}));

    // A field deletion makes no sense in a plain set: refused before anything is sent.
    const auto erreur = erreurCloudDe(d.definir(ref, {{QStringLiteral("n"), Sentinelle::suppression()}}));
    QVERIFY(erreur);
    QCOMPARE(erreur->code(), QStringLiteral("invalid-argument"));
    // Still 3, so the refused write didn't replace the document.
    QCOMPARE(attendre(d.lire(ref)).champ(QStringLiteral("n")), Valeur(3));
}

void TestDocumentsCloud::ajouterTireUnIdentifiant()
{
    BaseDocuments& d = m_kit->documents();
    // The identifier is drawn for the caller and known only from the returned reference, which is
    // what the read below must use.
    const RefDocument ref = attendre(d.ajouter(d.collection(m_collection), {{QStringLiteral("a"), 1}}));
    QCOMPARE(ref.id().size(), 20);
    QCOMPARE(ref.cheminParent(), m_collection);
    QCOMPARE(attendre(d.lire(ref)).champ(QStringLiteral("a")), Valeur(1));
}

void TestDocumentsCloud::supprimerEfface()
{
    BaseDocuments& d = m_kit->documents();
    const RefDocument ref = d.collection(m_collection).document(QStringLiteral("a"));
    attendre(d.definir(ref, {{QStringLiteral("a"), 1}}));
    attendre(d.supprimer(ref));
    QVERIFY(!attendre(d.lire(ref)).existe());
    // Deleting a document that is already gone succeeds, so a delete can be repeated without harm.
    QVERIFY(!erreurCloudDe(d.supprimer(ref)));
}

// The document was never written, and a read limited to the cache must say "unavailable" rather
// than ask the server or report the document as missing.
void TestDocumentsCloud::lectureDepuisCacheIndisponible()
{
    BaseDocuments& d = m_kit->documents();
    const auto erreur =
        erreurCloudDe(d.lire(d.collection(m_collection).document(QStringLiteral("a")), SourceLecture::Cache));
    QVERIFY(erreur);
    QCOMPARE(erreur->code(), QStringLiteral("unavailable"));
}

// Writes the four articles that the filter and sort tables count on. The gaps matter: a4 has only
// cat, a1 has a null note, and the prices mix integers with a real. Changing a value here changes
// the expected rows.
void TestDocumentsCloud::remplirArticles()
{
    BaseDocuments& d = m_kit->documents();
    LotEcritures lot = d.lot();
    const RefCollection articles = d.collection(m_collection);
    lot.definir(articles.document(QStringLiteral("a1")),
                {{QStringLiteral("prix"), 10},
                 {QStringLiteral("cat"), QStringLiteral("pain")},
                 {QStringLiteral("tags"), Liste{QStringLiteral("bio")}},
                 {QStringLiteral("note"), nullptr}});
    lot.definir(articles.document(QStringLiteral("a2")),
                {{QStringLiteral("prix"), 25.5},
                 {QStringLiteral("cat"), QStringLiteral("lait")},
                 {QStringLiteral("tags"), Liste{QStringLiteral("frais"), QStringLiteral("bio")}},
                 {QStringLiteral("note"), 3}});
    lot.definir(articles.document(QStringLiteral("a3")), {{QStringLiteral("prix"), 40},
                                                          {QStringLiteral("cat"), QStringLiteral("pain")},
                                                          {QStringLiteral("tags"), Liste{}},
                                                          {QStringLiteral("note"), 5}});
    lot.definir(articles.document(QStringLiteral("a4")), {{QStringLiteral("cat"), QStringLiteral("sel")}});
    attendre(lot.valider());
}

namespace
{

// Keeps the order of the result, so comparing the joined text checks order as well as content.
QString ids(const InstantaneRequete& r)
{
    QStringList l;
    for (const InstantaneDocument& d : r.documents) {
        l.append(d.id());
    }
    return l.join(QLatin1Char(','));
}

} // namespace

void TestDocumentsCloud::filtres_data()
{
    QTest::addColumn<FiltreCloud>("filtre");
    QTest::addColumn<QString>("attendus");
    // Shortens the rows; the value is converted to Valeur at the call, so numbers, texts, lists
    // and null all fit.
    const auto f = [](const char* champ, OperateurFiltre op, Valeur v) {
        return FiltreCloud::sur(QString::fromUtf8(champ), op, std::move(v));
    };
    QTest::newRow("égal") << f("cat", OperateurFiltre::Egal, "pain") << "a1,a3";
    QTest::newRow("différent") << f("cat", OperateurFiltre::Different, "pain") << "a2,a4";
    // a3 stores the integer 40, yet the real 40.0 must find it.
    QTest::newRow("entier égal au réel") << f("prix", OperateurFiltre::Egal, 40.0) << "a3";
    // The bound 25.5 belongs to a2 and is left out here but included in the next row. a4 has no
    // price and matches no comparison on it.
    QTest::newRow("inférieur") << f("prix", OperateurFiltre::Inferieur, 25.5) << "a1";
    QTest::newRow("inférieur ou égal") << f("prix", OperateurFiltre::InferieurOuEgal, 25.5) << "a1,a2";
    QTest::newRow("supérieur") << f("prix", OperateurFiltre::Superieur, 10) << "a2,a3";
    QTest::newRow("supérieur ou égal") << f("prix", OperateurFiltre::SuperieurOuEgal, 25.5) << "a2,a3";
    QTest::newRow("contient") << f("tags", OperateurFiltre::ContientTableau, "bio") << "a1,a2";
    // One shared element is enough: a2 has frais, and the x in the list matches nothing.
    QTest::newRow("contient un de") << f("tags", OperateurFiltre::ContientUnDe, Liste{"frais", "x"}) << "a2";
    QTest::newRow("dans") << f("cat", OperateurFiltre::Dans, Liste{"lait", "sel"}) << "a2,a4";
    QTest::newRow("pas dans") << f("cat", OperateurFiltre::PasDans, Liste{"lait", "sel"}) << "a1,a3";
    // Only a1 holds an explicit null; a4 lacks the field, which is not the same thing.
    QTest::newRow("nul") << f("note", OperateurFiltre::Egal, nullptr) << "a1";
    // Leaves out a1 for its null and a4 for the missing field, so "different from null" also means
    // "present".
    QTest::newRow("non nul") << f("note", OperateurFiltre::Different, nullptr) << "a2,a3";
    // a4 matches by its category and a2 by its note, so each branch brings in one document.
    QTest::newRow("ou") << FiltreCloud::ou(
                               {f("cat", OperateurFiltre::Egal, "sel"), f("note", OperateurFiltre::Egal, 3)})
                        << "a2,a4";
    // a1 and a3 are both pain, but only a3 has the note 5.
    QTest::newRow("et") << FiltreCloud::et(
                               {f("cat", OperateurFiltre::Egal, "pain"), f("note", OperateurFiltre::Egal, 5)})
                        << "a3";
}

void TestDocumentsCloud::filtres()
{
    QFETCH(FiltreCloud, filtre);
    QFETCH(QString, attendus);
    remplirArticles();
    BaseDocuments& d = m_kit->documents();
    const InstantaneRequete r = attendre(d.lire(RequeteCloud(d.collection(m_collection)).filtrer(filtre)));
    QCOMPARE(ids(r), attendus);
    // On a first read every document counts as a change, hence the equal sizes.
    QCOMPARE(r.changements.size(), r.documents.size());
}

// The number picks the query in the test's switch and 0 means the plain ascending sort, so rows
// and cases must be changed together. a4 appears nowhere because sorting by price drops documents
// without one.
void TestDocumentsCloud::triLimitesEtCurseurs_data()
{
    QTest::addColumn<int>("cas");
    QTest::addColumn<QString>("attendus");
    QTest::newRow("tri croissant") << 0 << "a1,a2,a3";
    QTest::newRow("tri décroissant limité") << 1 << "a3,a2";
    // The last two are chosen from the end but still given in ascending order, unlike the
    // descending row above.
    QTest::newRow("derniers") << 2 << "a2,a3";
    QTest::newRow("commencer après une valeur") << 3 << "a2,a3";
    // The bound is exclusive: a2 costs exactly 25.5 and is left out, whereas "finir à" in the last
    // row keeps it.
    QTest::newRow("finir avant une valeur") << 4 << "a1";
    QTest::newRow("commencer à un document") << 5 << "a2,a3";
    QTest::newRow("commencer après un document") << 6 << "a3";
    // The limit of 5 exceeds the two documents up to 25.5, so it must cut nothing.
    QTest::newRow("finir à une valeur, derniers") << 7 << "a1,a2";
}

void TestDocumentsCloud::triLimitesEtCurseurs()
{
    QFETCH(int, cas);
    QFETCH(QString, attendus);
    remplirArticles();
    BaseDocuments& d = m_kit->documents();
    // Each builder call gives a new query and leaves parPrix as it was, so every case starts from
    // the same sort.
    const RequeteCloud parPrix = RequeteCloud(d.collection(m_collection)).trierPar(QStringLiteral("prix"));
    // Cursors can start from a document instead of a value; cases 5 and 6 take this snapshot as
    // their bound.
    const InstantaneDocument a2 = attendre(d.lire(d.collection(m_collection).document(QStringLiteral("a2"))));
    RequeteCloud q = parPrix;
    switch (cas) {
    case 1:
        q = RequeteCloud(d.collection(m_collection)).trierPar(QStringLiteral("prix"), true).limiter(2);
        break;
    case 2:
        q = parPrix.limiterAuxDerniers(2);
        break;
    case 3:
        q = parPrix.commencerApres({10});
        break;
    case 4:
        q = parPrix.finirAvant({25.5});
        break;
    case 5:
        q = parPrix.commencerA(a2);
        break;
    case 6:
        q = parPrix.commencerApres(a2);
        break;
    case 7:
        q = parPrix.finirA({25.5}).limiterAuxDerniers(5);
        break;
    default:
        break;
    }
    QCOMPARE(ids(attendre(d.lire(q))), attendus);
}

void TestDocumentsCloud::groupeDeCollectionsEtCompte()
{
    // From the root, the rules allow a collection group only where its filters keep to documents the
    // caller may read: the employee records naming the caller.
    BaseDocuments& d = m_kit->documents();
    const QString groupe = QStringLiteral("employes");
    LotEcritures lot = d.lot();
    // Puts three records under two parents, v1 and v2, in collections with the same last name, so
    // only a group query can see them all at once.
    for (const auto& [parent, id, q] : {std::tuple{"v1", "l1", 1}, {"v2", "l2", 2}, {"v2", "l3", 3}})
        lot.definir(RefDocument(m_collection + QLatin1Char('/') + QLatin1String(parent) + QLatin1Char('/') +
                                groupe + QLatin1Char('/') + QLatin1String(id)),
                    {{QStringLiteral("uid"), m_uid}, {QStringLiteral("q"), q}});
    attendre(lot.valider());

    // The filter on the caller's identifier is what makes the group query permitted; the
    // unfiltered count at the end of the test is refused.
    const RequeteCloud miennes =
        d.groupeCollections(groupe).filtrer(QStringLiteral("uid"), OperateurFiltre::Egal, m_uid);
    const InstantaneRequete r = attendre(d.lire(miennes.trierPar(QStringLiteral("q"))));
    QCOMPARE(ids(r), QStringLiteral("l1,l2,l3"));
    QCOMPARE(r.documents[0].cheminParent(), m_collection + QStringLiteral("/v1/") + groupe);
    QCOMPARE(r.documents[2].reference().chemin(),
             m_collection + QStringLiteral("/v2/") + groupe + QStringLiteral("/l3"));

    QCOMPARE(attendre(d.compter(miennes)), 3);
    // A plain collection query stays within its parent: v2 holds 2 and 3, and only 3 is above 2.
    QCOMPARE(attendre(d.compter(RequeteCloud(RefCollection(m_collection + QStringLiteral("/v2/") + groupe))
                                    .filtrer(QStringLiteral("q"), OperateurFiltre::Superieur, 2))),
             1);
    // Nothing lies directly in this collection, and documents deeper down are not counted.
    QCOMPARE(attendre(d.compter(RequeteCloud(d.collection(m_collection)))), 0);
    const auto refus = erreurCloudDe(d.compter(d.groupeCollections(groupe)));
    QVERIFY(refus);
    QCOMPARE(refus->code(), QStringLiteral("permission-denied"));
    QCOMPARE(refus->message(),
             QStringLiteral("Accès refusé : vous n'avez pas le droit de lire ces données."));
}

// An answer large enough to be decoded on a worker gives the same values, in order.
void TestDocumentsCloud::grandeReponseDecodeeSurUnTravailleur()
{
    BaseDocuments& d = m_kit->documents();
    const RefCollection c = d.collection(m_collection);
    // Quotes, backslash, newline, tab and characters outside ASCII must survive encoding and
    // decoding. One repeat is 7 UTF-16 units, so each text has at least 1050 and the 300 documents
    // together over 300000.
    const QString long_ = QStringLiteral("é😀\"\\\n\t").repeated(150);
    QList<Carte> ecrits;
    LotEcritures lot = d.lot();
    for (int i = 0; i < 300; ++i) {
        // The values close to the 64-bit maximum would lose digits if decoded through a double,
        // and the empty map must not disappear from the list.
        ecrits.append({{QStringLiteral("i"), i},
                       {QStringLiteral("max"), std::numeric_limits<qint64>::max() - i},
                       {QStringLiteral("reel"), 0.1 * i},
                       {QStringLiteral("texte"), long_ + QString::number(i)},
                       {QStringLiteral("lignes"), Liste{Carte{{QStringLiteral("q"), -i}}, Carte{}}}});
        // Padding to three digits makes the order of the names equal to the order of i. The query
        // below has no sort, so without it d10 would come before d2 and the comparison by index
        // would fail.
        lot.definir(c.document(QStringLiteral("d%1").arg(i, 3, 10, QLatin1Char('0'))), ecrits.back());
    }
    attendre(lot.valider());
    const InstantaneRequete r = attendre(d.lire(RequeteCloud(c), SourceLecture::Serveur));
    QCOMPARE(r.documents.size(), ecrits.size());
    for (qsizetype i = 0; i < ecrits.size(); ++i) {
        QCOMPARE(r.documents[i].id(), QStringLiteral("d%1").arg(i, 3, 10, QLatin1Char('0')));
        QCOMPARE(r.documents[i].donnees(), ecrits[i]);
    }
}

void TestDocumentsCloud::lotAtomique()
{
    BaseDocuments& d = m_kit->documents();
    const RefCollection c = d.collection(m_collection);
    LotEcritures lot = d.lot();
    lot.definir(c.document(QStringLiteral("a")), {{QStringLiteral("n"), 1}});
    // Updating a missing document makes the whole batch fail, so the valid write to a placed
    // before it must not remain either.
    lot.mettreAJour(c.document(QStringLiteral("absent")), {{QStringLiteral("n"), 1}});
    const auto erreur = erreurCloudDe(lot.valider());
    QVERIFY(erreur);
    QCOMPARE(erreur->code(), QStringLiteral("not-found"));
    QVERIFY(!attendre(d.lire(c.document(QStringLiteral("a")))).existe());

    LotEcritures bon = d.lot();
    // Deleting b, which doesn't exist, does not fail the batch; only the update of a missing
    // document did.
    bon.definir(c.document(QStringLiteral("a")), {{QStringLiteral("n"), 1}})
        .supprimer(c.document(QStringLiteral("b")));
    attendre(bon.valider());
    QVERIFY(attendre(d.lire(c.document(QStringLiteral("a")))).existe());
}

void TestDocumentsCloud::lotVideValide()
{
    LotEcritures lot = m_kit->documents().lot();
    // A batch without writes succeeds, so callers that fill one in a loop need no special case for
    // an empty loop.
    QVERIFY(!erreurCloudDe(lot.valider()));
}

// Forces one conflict and checks that the function is run again on fresh data instead of
// committing what it worked out from the old read.
void TestDocumentsCloud::transactionRejoueeApresConflit()
{
    BaseDocuments& d = m_kit->documents();
    const RefDocument compteur = d.collection(m_collection).document(QStringLiteral("compteur"));
    attendre(d.definir(compteur, {{QStringLiteral("n"), 0}}));

    // A second device increments the counter between the transaction's read and its commit.
    StockageSecuriseMemoire stockage;
    auto autre = m_backend->nouveauKit(stockage);
    // The second kit signs in to the same account, since the rules tie these paths to the user;
    // the address is taken from the first kit's claims.
    attendre(autre->auth().connecter(
        attendre(m_kit->auth().revendications()).valeur(QStringLiteral("email")).versTexte(),
        QStringLiteral("secret1")));

    int tentatives = 0;
    // Capturing by reference holds because attendre() doesn't return before the transaction is
    // over. The function may run more than once, so whatever it does outside t happens again on
    // each try.
    attendre(d.executerTransaction([&](TransactionCloud& t) -> QCoro::Task<> {
        ++tentatives;
        const InstantaneDocument lu = co_await t.lire(compteur);
        // Only the first try is disturbed; doing this on every try would keep the transaction from
        // ever committing.
        if (tentatives == 1) {
            Carte increment;
            increment.inserer(QStringLiteral("n"), Sentinelle::incrementer(1));
            co_await autre->documents().mettreAJour(compteur, increment);
        }
        Carte suivant;
        // The first try read 0 and prepared 1, which the other device's increment made stale. The
        // second reads 1 and writes 2, so neither increment is lost.
        suivant.inserer(QStringLiteral("n"), lu.champ(QStringLiteral("n")).versEntier() + 1);
        t.mettreAJour(compteur, suivant);
    }));
    QCOMPARE(tentatives, 2);
    QCOMPARE(attendre(d.lire(compteur)).champ(QStringLiteral("n")), Valeur(2));
}

namespace
{

// fois read-modify-write transactions on the counter, each one tried until it commits.
QCoro::Task<> incrementer(BaseDocuments* documents, RefDocument compteur, int fois, int* abandons)
{
    // Named, not a temporary of the co_await expression, which would not outlive the suspension.
    const std::function<QCoro::Task<>(TransactionCloud&)> plusUn =
        [compteur](TransactionCloud& t) -> QCoro::Task<> {
        // The value must be read through t: that read is what lets the commit notice another
        // device's change.
        const InstantaneDocument lu = co_await t.lire(compteur);
        Carte suivant;
        suivant.inserer(QStringLiteral("n"), lu.champ(QStringLiteral("n")).versEntier() + 1);
        t.mettreAJour(compteur, suivant);
    };
    for (int i = 0; i < fois; ++i) {
        for (;;) {
            try {
                co_await documents->executerTransaction(plusUn);
                break;
            } catch (const ErreurCloud& e) {
                // Only "aborted" means that the conflicts outlasted the transaction's own tries,
                // and starting over is right since nothing was written. Any other error would
                // repeat, so it goes up to the test.
                if (e.code() != QLatin1String("aborted"))
                    throw;
                ++*abandons;
            }
        }
    }
}

} // namespace

// Devices incrementing one counter at the same time: no increment is lost, none counted twice.
void TestDocumentsCloud::transactionsConcurrentes()
{
    // Eight devices with 100 increments each must leave the counter at exactly 800.
    constexpr int appareils = 8;
    constexpr int parAppareil = 100;
    const RefDocument compteur =
        m_kit->documents().collection(m_collection).document(QStringLiteral("compteur"));
    attendre(m_kit->documents().definir(compteur, {{QStringLiteral("n"), 0}}));
    const QString email =
        attendre(m_kit->auth().revendications()).valeur(QStringLiteral("email")).versTexte();
    // Each storage sits behind a pointer so that its address holds while the vector grows. The
    // vector is declared before the kits so that it is destroyed after them.
    std::vector<std::unique_ptr<StockageSecuriseMemoire>> stockages;
    std::vector<std::unique_ptr<KitCloud>> kits;
    for (int i = 0; i < appareils; ++i) {
        stockages.push_back(std::make_unique<StockageSecuriseMemoire>());
        kits.push_back(m_backend->nouveauKit(*stockages.back()));
        attendre(kits.back()->auth().connecter(email, QStringLiteral("secret1")));
    }
    int abandons = 0;
    std::vector<QCoro::Task<>> taches;
    // Creating a task starts it, so all devices are already competing before the loop below waits
    // for the first one.
    for (const auto& kit : kits)
        taches.push_back(incrementer(&kit->documents(), compteur, parAppareil, &abandons));
    for (QCoro::Task<>& t : taches)
        attendre(std::move(t));
    qInfo() << appareils << "x" << parAppareil << "transactions," << abandons << "abandonnées après 5 essais";
    QCOMPARE(attendre(m_kit->documents().lire(compteur)).champ(QStringLiteral("n")),
             Valeur(appareils * parAppareil));
}

// The write is queued before the exception is thrown, so this shows that queued writes are dropped
// when the function fails and that the caller's own error comes back unchanged.
void TestDocumentsCloud::transactionEchoueeAnnulee()
{
    BaseDocuments& d = m_kit->documents();
    const RefDocument ref = d.collection(m_collection).document(QStringLiteral("a"));
    const auto erreur = erreurCloudDe(d.executerTransaction([&](TransactionCloud& t) -> QCoro::Task<> {
        co_await t.lire(ref);
        Carte champs;
        champs.inserer(QStringLiteral("n"), 1);
        t.definir(ref, champs);
        throw ErreurCloud(QStringLiteral("failed-precondition"), QStringLiteral("Refus de l'appelant."));
    }));
    QVERIFY(erreur);
    QCOMPARE(erreur->message(), QStringLiteral("Refus de l'appelant."));
    QVERIFY(!attendre(d.lire(ref)).existe());
}

void TestDocumentsCloud::refusTypeDuServeur()
{
    BaseDocuments& d = m_kit->documents();
    // Targets a user document other than the caller's. The server answers with a refusal, so the
    // error carries a readable message and must not be taken for a network failure, which a caller
    // might retry.
    const auto erreur = erreurCloudDe(
        d.definir(d.document(QStringLiteral("utilisateurs/quelqu-un-d-autre")), {{QStringLiteral("a"), 1}}));
    QVERIFY(erreur);
    QCOMPARE(erreur->code(), QStringLiteral("permission-denied"));
    QCOMPARE(erreur->message(),
             QStringLiteral("Vous n'avez pas l'autorisation d'effectuer cette opération."));
    QVERIFY(!erreur->estEchecReseau());

    // Taking the last documents needs a sort to define the end, so this query is rejected as
    // invalid.
    const auto chemin = erreurCloudDe(d.lire(RequeteCloud(d.collection(m_collection)).limiterAuxDerniers(1)));
    QVERIFY(chemin);
    QCOMPARE(chemin->code(), QStringLiteral("invalid-argument"));
}

void TestDocumentsCloud::serveurInjoignableIndisponibleVite()
{
    // A port that was just free: nothing listens there.
    quint16 port = 0;
    {
        // A whole backend is started just to learn a usable port, and is gone at the end of the
        // block.
        BackendTestCloud ephemere;
        port = ephemere.serveur().port();
    }
    OptionsCloud options = m_backend->options();
    // Everything else matches the working options, so the port alone causes the failures.
    options.urlBackend.setPort(port);
    StockageSecuriseMemoire stockage;
    KitCloud kit(options, stockage, Horloge::systeme());

    QElapsedTimer chrono;
    chrono.start();
    const auto lecture = erreurCloudDe(kit.documents().lire(kit.documents().document(QStringLiteral("a/b"))));
    const auto connexion =
        erreurCloudDe(kit.auth().connecter(QStringLiteral("x@essai.fr"), QStringLiteral("secret1")));
    // Both calls together must fail within 3 seconds: an unreachable server should be reported
    // soon, not after a long timeout.
    QVERIFY(chrono.elapsed() < 3000);
    QVERIFY(lecture && connexion);
    QCOMPARE(lecture->code(), QStringLiteral("unavailable"));
    QVERIFY(lecture->estEchecReseau());
    QCOMPARE(connexion->code(), QStringLiteral("unavailable"));
    // Reads and sign-in report the failure the same way, so callers can detect being offline with
    // one check.
    QVERIFY(connexion->estEchecReseau());
}

QTEST_GUILESS_MAIN(TestDocumentsCloud)
#include "test_documents_cloud.moc"
