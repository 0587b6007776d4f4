/*
 * Checks that list models follow their source row by row, with insert, remove and change signals
 * and without a reset. The same model is fed in three ways: by lists handed over directly, by a
 * watched query on a local SQLite database, and by a paginated REST list read from a test backend.
 * Signal spies count what each step announced, and Qt's model tester watches the model for
 * inconsistent signals. The backend client and its session are set up once before the tests; the
 * paginated test uses them, while the other two stand alone.
 */
#include <memory>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/models/modele_liste_rest.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "platform/models/modele_liste.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/system/horloge.h"
#include "tests/backend/client_services.h"
#include "tests/platform/attente_erreur.h"

using Operation = OperationsEnAttenteTableData;
using namespace FirestoreRestCommitService;

namespace
{

// Equality covers all the fields, so a sale whose total changed differs from its earlier copy
// although both have the same id.
struct Vente {
    QString id;
    Horodatage date;
    qint64 total = 0;
    friend bool operator==(const Vente&, const Vente&) = default;
};

// Sale n is dated n after this base, which gives each sale its own date and puts the highest
// number first.
constexpr qint64 origine = 1'700'000'000;

// A shop's sales from the backend, newest first, through the document REST query.
QCoro::Task<PageRest<Vente>> pageVentes(QString parent, std::optional<Valeur> curseur, int taille)
{
    // Asks for at most taille documents after the cursor, sorted by date. No cursor means the
    // first page.
    const ResultatListeRest lu = co_await FirestoreRestLectureService::lireCollection(
        QStringLiteral("articles"), parent,
        {.apres = curseur, .limite = taille, .triChamp = QStringLiteral("date")});
    PageRest<Vente> page;
    for (const DocumentRestListe& d : lu.documents)
        page.elements.append({d.id, d.champs.valeur(QStringLiteral("date")).versHorodatage(),
                              d.champs.valeur(QStringLiteral("total")).versEntier()});
    // The cursor is the date of the last row read, where the next page resumes. With pages of 50
    // over sales 60 to 1, the first ends at v11 and the second starts at v10. An empty page leaves
    // the cursor unset, as it has no last row.
    if (!page.elements.isEmpty())
        page.curseur = Valeur(page.elements.back().date);
    page.suite = lu.aSuite;
    co_return page;
}

Carte vente(int n, qint64 total)
{
    return Carte{{QStringLiteral("date"), Valeur(Horodatage(origine + n, 0))},
                 {QStringLiteral("total"), Valeur(total)}};
}

// Counts what a model announced; a reset would lose the views' state, so none is expected.
struct Annonces {
    // The spies count from here on, so an instance made after a first fill ignores the signals of
    // that fill.
    explicit Annonces(QAbstractItemModel* modele)
        : insertions(modele, &QAbstractItemModel::rowsInserted)
        , retraits(modele, &QAbstractItemModel::rowsRemoved)
        , changements(modele, &QAbstractItemModel::dataChanged)
        , reinitialisations(modele, &QAbstractItemModel::modelReset)
    {
    }
    // Resets are left out on purpose: their count runs over the whole test, and the final check
    // for zero covers each step.
    void vider()
    {
        insertions.clear();
        retraits.clear();
        changements.clear();
    }
    QSignalSpy insertions;
    QSignalSpy retraits;
    QSignalSpy changements;
    QSignalSpy reinitialisations;
};

// Reads the keys through the model's indexes and roles, as a view would, rather than from its
// inner list.
QStringList cles(const QAbstractItemModel& modele)
{
    QStringList l;
    for (int r = 0; r < modele.rowCount(); ++r)
        l << modele.index(r, 0).data(ModeleListeBase::RoleCle).toString();
    return l;
}

} // namespace

class TestModelesListes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void remplacementLigneALigne_data();
    void remplacementLigneALigne();
    void requeteSurveillee();
    void listeRestPaginee();

private:
    std::unique_ptr<ClientServices> m_client;
    // Holds the token that the paginated test sends with its requests.
    SessionTest m_session;
};

void TestModelesListes::initTestCase()
{
    // Redirects the standard folders to test locations, so that a run does not touch the user's
    // own data. This comes before the client is created.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_modeles_listes"));
    m_client = std::make_unique<ClientServices>();
    m_session = m_client->inscrire(QStringLiteral("modeles@boutique.fr"));
    QVERIFY(!m_session.jeton.isEmpty());
}

// Lists of (key, value) given one after the other: the rows follow them without a reset.
void TestModelesListes::remplacementLigneALigne_data()
{
    QTest::addColumn<QStringList>("avant");
    QTest::addColumn<QStringList>("apres");
    QTest::addColumn<int>("insertions");
    QTest::addColumn<int>("retraits");
    QTest::addColumn<int>("changements");
    // Three neighbouring rows arrive as one insertion: the expected figures count signals, not
    // rows.
    QTest::newRow("vide puis rempli") << QStringList{} << QStringList{"a1", "b1", "c1"} << 1 << 0 << 0;
    // One row above and one below the existing ones cannot share a range, hence two insertions.
    QTest::newRow("ajouts en tête et en fin")
        << QStringList{"b1", "c1"} << QStringList{"a1", "b1", "c1", "d1"} << 2 << 0 << 0;
    // "a" and "b" are neighbours and leave together, "d" leaves alone: two removals for three
    // rows.
    QTest::newRow("retraits voisins et isolé")
        << QStringList{"a1", "b1", "c1", "d1", "e1"} << QStringList{"c1", "e1"} << 0 << 2 << 0;
    // The key "b" stays and only its value differs, so the row is changed in place instead of
    // being removed and inserted.
    QTest::newRow("valeur changée") << QStringList{"a1", "b1", "c1"} << QStringList{"a1", "b2", "c1"} << 0
                                    << 0 << 1;
    // A pure reordering must not show up as removals, insertions or changes.
    QTest::newRow("ordre inversé") << QStringList{"a1", "b1", "c1"} << QStringList{"c1", "b1", "a1"} << 0 << 0
                                   << 0;
    // "a" and "c" leave from separate places, "e" and "f" arrive at the two ends, and "d" changes
    // from d1 to d2 while moving ahead of "b".
    QTest::newRow("tout à la fois") << QStringList{"a1", "b1", "c1", "d1"}
                                    << QStringList{"e1", "d2", "b1", "f1"} << 2 << 2 << 1;
    QTest::newRow("tout retiré") << QStringList{"a1", "b1"} << QStringList{} << 0 << 1 << 0;
}

void TestModelesListes::remplacementLigneALigne()
{
    QFETCH(QStringList, avant);
    QFETCH(QStringList, apres);
    QFETCH(int, insertions);
    QFETCH(int, retraits);
    QFETCH(int, changements);
    // Each text is the key (its first letter) and the value (the rest).
    ModeleListe<QString> modele(
        [](const QString& t) { return t.left(1); },
        [](const QString& t, int role) { return role == Qt::DisplayRole ? QVariant(t) : QVariant(); });
    // Attached while the model is still empty, so it checks both replacements and reports an
    // inconsistency as a test failure.
    QAbstractItemModelTester testeur(&modele, QAbstractItemModelTester::FailureReportingMode::QtTest);
    modele.remplacer(avant);
    // Created after the first list is in place, so only the signals of the second replacement are
    // counted.
    Annonces annonces(&modele);
    modele.remplacer(apres);
    QCOMPARE(modele.lignes(), apres);
    QCOMPARE(annonces.insertions.size(), insertions);
    QCOMPARE(annonces.retraits.size(), retraits);
    QCOMPARE(annonces.changements.size(), changements);
    QCOMPARE(annonces.reinitialisations.size(), 0);
    // A list that has been given makes the model ready, even an empty one as in the last row of
    // the table.
    QCOMPARE(modele.etat(), ModeleListeBase::Etat::Pret);
}

// The model follows a database query: each write goes through the DAO only, and the model must
// catch up by itself. The waiting checks let the event loop run until the new result has arrived.
void TestModelesListes::requeteSurveillee()
{
    namespace Statut = StatutOperationEnAttente;
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("cache.sqlite"));
    AppDatabase base([fichier]() { return ConnexionSqlite(fichier); }, Horloge::systeme());
    const OperationsEnAttenteDao& dao = base.operationsEnAttenteDao();
    ModeleListe<Operation> modele(
        [](const Operation& o) { return QString::number(o.id); },
        [](const Operation& o, int role) { return role == Qt::DisplayRole ? QVariant(o.type) : QVariant(); });
    QAbstractItemModelTester testeur(&modele, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Annonces annonces(&modele);
    // Before its first result the model is loading, which lets a view tell that state from an
    // empty list.
    QCOMPARE(modele.etat(), ModeleListeBase::Etat::Chargement);
    modele.suivre(dao.ecouterOperationsVisibles(QStringLiteral("b1")));
    QTRY_COMPARE(modele.etat(), ModeleListeBase::Etat::Pret);
    QCOMPARE(modele.rowCount(), 0);

    const auto ajouter = [&](const QString& boutique) {
        return attendre(dao.ajouterOperation(QStringLiteral("appareil-1"), boutique,
                                             QStringLiteral("{\"n\":1}"),
                                             TypeOperationEnAttente::sortieStock));
    };
    const qint64 a = ajouter(QStringLiteral("b1"));
    const qint64 b = ajouter(QStringLiteral("b1"));
    // Belongs to another shop, so it must not appear in the list watched for "b1".
    ajouter(QStringLiteral("b2"));
    const qint64 c = ajouter(QStringLiteral("b1"));
    const QStringList troisLignes{QString::number(a), QString::number(b), QString::number(c)};
    QTRY_COMPARE(cles(modele), troisLignes);
    // The number of insertions is left open, because the three writes may reach the model in one
    // result or in several.
    QVERIFY(annonces.insertions.size() >= 1);
    // A persistent index is kept up to date by the model's signals, so it shows later whether this
    // row was tracked or rebuilt.
    const QPersistentModelIndex ligneB = modele.index(1, 0);

    // A change of the row: that row changes, nothing else moves.
    annonces.vider();
    attendre(dao.mettreAJourStatut(b, Statut::echec, QStringLiteral("refusé")));
    QTRY_COMPARE(annonces.changements.size(), 1);
    // The first argument of dataChanged is the top-left index of the changed range, here row 1.
    QCOMPARE(annonces.changements.at(0).at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(modele.ligne(1).messageErreur, std::optional<QString>(QStringLiteral("refusé")));
    QCOMPARE(annonces.insertions.size() + annonces.retraits.size(), 0);

    // A removal: the row leaves; the index of another row follows it.
    attendre(dao.supprimerOperation(a));
    QTRY_COMPARE(modele.rowCount(), 2);
    QCOMPARE(annonces.retraits.size(), 1);
    QVERIFY(ligneB.isValid());
    // With "a" gone from above it, the row moves from 1 to 0 and the index stays valid.
    QCOMPARE(ligneB.row(), 0);

    // A row being sent is not shown; back in the queue, it is inserted again at its place.
    attendre(dao.mettreAJourStatut(b, Statut::enCours));
    QTRY_COMPARE(cles(modele), QStringList{QString::number(c)});
    annonces.vider();
    attendre(dao.mettreAJourStatut(b, Statut::enAttente));
    QTRY_COMPARE(cles(modele), (QStringList{QString::number(b), QString::number(c)}));
    QCOMPARE(annonces.insertions.size(), 1);
    // The second argument of rowsInserted is the first new row. The row returns at 0, ahead of
    // "c", not at the end.
    QCOMPARE(annonces.insertions.at(0).at(1).toInt(), 0);
    QCOMPARE(annonces.reinitialisations.size(), 0);
    // Closes the database while its temporary folder still exists, as the folder is deleted when
    // the test returns.
    base.fermer();
}

void TestModelesListes::listeRestPaginee()
{
    // The address and the token source are shared settings of the REST services, so both are set
    // before the first request.
    ConfigurationRest::definirRacine(QUrl(m_client->racine()));
    const QString jeton = m_session.jeton;
    ConfigurationRest::definirSourceJeton([jeton]() -> QCoro::Task<QString> { co_return jeton; });
    QVERIFY(m_client->creerBoutique(m_session, QStringLiteral("paginee")));
    const QString parent = QStringLiteral("boutiques/paginee");
    const QString articles = parent + QStringLiteral("/articles/");
    // Sixty sales, v1 to v60, written in one commit, each with its number as its total. That is
    // more than one page and less than two.
    nlohmann::ordered_json ecritures = nlohmann::ordered_json::array();
    for (int n = 1; n <= 60; ++n)
        ecritures.push_back(ecritureCreation({}, articles + QStringLiteral("v%1").arg(n), vente(n, n)));
    attendre(valider(ecritures));

    // The list takes three functions: one that reads a page, one that gives a row's date and one
    // that gives its id. It is shared because the test refreshes it directly while the model shows
    // it.
    auto liste = std::make_shared<ListeRestPaginee<Vente>>(
        [parent](std::optional<Valeur> curseur, int taille) {
            return pageVentes(parent, std::move(curseur), taille);
        },
        [](const Vente& v) { return std::optional<Horodatage>(v.date); },
        [](const Vente& v) { return v.id; });
    ModeleListeRest<Vente> modele(
        liste, [](const Vente& v) { return v.id; },
        [](const Vente& v, int role) { return role == Qt::DisplayRole ? QVariant(v.total) : QVariant(); });
    QAbstractItemModelTester testeur(&modele, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Annonces annonces(&modele);

    attendre(liste->actualiser());
    QTRY_COMPARE(modele.rowCount(), ListeRestPaginee<Vente>::taillePage);
    QCOMPARE(cles(modele).first(), QStringLiteral("v60"));
    QVERIFY(modele.canFetchMore(QModelIndex()));

    // The next page, as a view asks for it at the last row: appended below.
    annonces.vider();
    modele.fetchMore(QModelIndex());
    QTRY_COMPARE(modele.rowCount(), 60);
    QCOMPARE(annonces.insertions.size(), 1);
    // The first new row is 50, right after the first page, so the rows already shown have not
    // moved.
    QCOMPARE(annonces.insertions.at(0).at(1).toInt(), 50);
    QCOMPARE(cles(modele).last(), QStringLiteral("v1"));
    // The second page brought the last ten sales, so nothing is left to ask for.
    QTRY_VERIFY(!modele.canFetchMore(QModelIndex()));

    // Changed, removed and new documents on the backend, then a refresh: one signal each, rows in place.
    const DocumentRestLu lu = attendre(lire(articles + QStringLiteral("v55")));
    QVERIFY(lu.dateMiseAJour);
    // Removed by the backend: no client deletes an article.
    m_client->surServeur([&](ServeurBackend& b) {
        b.magasin().valider(
            QStringLiteral("talvo-dev"),
            {Ecriture{Ecriture::Genre::Suppression, articles + QStringLiteral("v58"), {}, {}, {}, {}}});
    });
    // In one commit, the total of v55 goes from 55 to 999 and a newer sale, v61, is added.
    attendre(valider(nlohmann::ordered_json::array(
        {ecritureMiseAJour(articles + QStringLiteral("v55"), Carte{{QStringLiteral("total"), Valeur(999)}},
                           *lu.dateMiseAJour),
         ecritureCreation({}, articles + QStringLiteral("v61"), vente(61, 61))})));
    annonces.vider();
    attendre(liste->actualiser());
    // Sixty rows, less v58, plus v61. The refresh keeps the depth already loaded instead of
    // falling back to the first page.
    QTRY_COMPARE(modele.rowCount(), 60);
    // v61 is on top and v58 is missing between v59 and v57.
    QCOMPARE(cles(modele).mid(0, 5), (QStringList{"v61", "v60", "v59", "v57", "v56"}));
    QCOMPARE(modele.ligne(*modele.rangeeDe(QStringLiteral("v55"))).total, 999);
    QCOMPARE(annonces.insertions.size(), 1);
    QCOMPARE(annonces.insertions.at(0).at(1).toInt(), 0);
    QCOMPARE(annonces.retraits.size(), 1);
    // Only v55 is announced as changed: the other rows were read again but hold equal values.
    QCOMPARE(annonces.changements.size(), 1);
    QCOMPARE(annonces.reinitialisations.size(), 0);
}

// Models need no window, so the test runs with a core application and no display.
QTEST_GUILESS_MAIN(TestModelesListes)
#include "test_modeles_listes.moc"
