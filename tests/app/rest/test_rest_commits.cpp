/*
 * Runs plain creation, numbered creation and client repayments through the REST services against a
 * test backend, then reads the documents back to check what was stored. The user is registered
 * once; each test then works in a shop of its own, so counters and balances start fresh. The
 * services take their root address and token from settings shared by the process, which some tests
 * replace, so init() puts them back each time. One test goes through a proxy that loses commit
 * answers, to show that a repeated commit takes effect once.
 */
#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/services/remboursement_rest_service.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/core/services/rest/creation_numerotee_rest_service.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/core/services/rest/firestore_rest_write_service.h"
#include "backend/serveur_backend.h"
#include "platform/system/horloge.h"
#include "platform/values/montant_mineur.h"
#include "tests/backend/client_services.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/proxy_coupure.h"

using Json = nlohmann::ordered_json;
using namespace FirestoreRestCommitService;

class TestRestCommits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void identifiants();
    void creationSimple();
    void numerotation();
    void numerosConcurrents();
    void nouvelleAnneeEtGrandsNumeros();
    void montants_data();
    void montants();
    void remboursements();
    void reponsesPerdues();

private:
    QCoro::Task<QString> creer(const QString& id, Carte donnees = {});
    ErreurFonctionServeur echecRemboursement(RemboursementRestService::Remboursement r);
    RemboursementRestService::Remboursement remboursement(double montant);
    void creerClientDebiteur(const QString& chemin);

    std::unique_ptr<ClientServices> m_client;
    SessionTest m_session;
    // A full path, boutiques/c<n>, to which the tests append collection names.
    QString m_boutique;
    int m_numero = 0;
    // Holds the year in the numbers at 2025, whenever the tests are run.
    HorlogeFixe m_horloge{QDateTime(QDate(2025, 6, 1), QTime(12, 0))};
};

void TestRestCommits::initTestCase()
{
    // Set before the services are made, so that Qt's standard paths already point to the test
    // locations when they start.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_rest_commits"));
    m_client = std::make_unique<ClientServices>();
    m_session = m_client->inscrire(QStringLiteral("commits@boutique.fr"));
}

void TestRestCommits::init()
{
    // Set again before each test: reponsesPerdues() moves the root and creationSimple() removes
    // the token source.
    ConfigurationRest::definirRacine(QUrl(m_client->racine()));
    const QString jeton = m_session.jeton;
    ConfigurationRest::definirSourceJeton([jeton]() -> QCoro::Task<QString> { co_return jeton; });
    m_boutique = QStringLiteral("boutiques/c%1").arg(++m_numero);
    // creerBoutique() is given the bare id, so the part after the slash is cut out: c1 from
    // boutiques/c1.
    QVERIFY(m_client->creerBoutique(m_session, m_boutique.section(QLatin1Char('/'), 1)));
}

QCoro::Task<QString> TestRestCommits::creer(const QString& id, Carte donnees)
{
    // The access rules take an order only as a draft.
    donnees.inserer(QStringLiteral("statut"), QStringLiteral("brouillon"));
    // Hands over the service's own task without awaiting it. The task is given the address of the
    // member clock, which lives as long as the fixture.
    return CreationNumeroteeRestService::creer(QStringLiteral("appareil-1"), QStringLiteral("numero_bc"),
                                               m_boutique + QStringLiteral("/bons_commande"),
                                               m_boutique + QStringLiteral("/compteurs/bons_commande"), id,
                                               std::move(donnees), QStringLiteral("BC"), &m_horloge);
}

void TestRestCommits::identifiants()
{
    static const QRegularExpression forme(QStringLiteral("^[A-Za-z0-9]{20}$"));
    const QString a = genererId();
    QVERIFY2(forme.match(a).hasMatch(), qPrintable(a));
    QVERIFY(a != genererId());
}

void TestRestCommits::creationSimple()
{
    const QString id = attendre(FirestoreRestWriteService::creerDocument(
        m_boutique + QStringLiteral("/articles"),
        Carte{{"total", Valeur(12.5)}, {"date", Valeur(Horodatage(1709287200, 0))}}));
    QCOMPARE(id.size(), 20);
    const DocumentRestLu lu = attendre(lire(m_boutique + QStringLiteral("/articles/") + id));
    QCOMPARE(lu.champs.valeur("total"), Valeur(12.5));
    // lire() leaves a timestamp as text, so the 1709287200 seconds written above come back in
    // their UTC form.
    QCOMPARE(lu.champs.valeur("date"), Valeur("2024-03-01T10:00:00Z"));

    // An empty source stands for no signed-in user.
    ConfigurationRest::definirSourceJeton({});
    try {
        attendre(FirestoreRestWriteService::creerDocument(m_boutique + QStringLiteral("/articles"), {}));
        QFAIL("création sans utilisateur");
    } catch (const Erreur& e) {
        QCOMPARE(e.message(), QStringLiteral("Utilisateur non authentifié."));
    }
}

void TestRestCommits::numerotation()
{
    // The number passed in the data gives way to the allocated one, while the supplier is kept.
    // The shop has no counter yet, so this call also creates it, at 1.
    QCOMPARE(attendre(creer(QStringLiteral("d1"),
                            Carte{{"numero_bc", Valeur("ancien")}, {"fournisseur", Valeur("f1")}})),
             QStringLiteral("BC-2025-0001"));
    const DocumentRestLu compteur = attendre(lire(m_boutique + QStringLiteral("/compteurs/bons_commande")));
    QCOMPARE(compteur.champs.valeur("dernier_numero"), Valeur(1));
    QCOMPARE(compteur.champs.valeur("annee"), Valeur(2025));
    QCOMPARE(compteur.champs.valeur("appareil_id"), Valeur("appareil-1"));
    // Timestamps come out of lire() as text, so this is how a stored date shows here.
    QVERIFY(compteur.champs.valeur("modif_timestamp").estTexte());
    const DocumentRestLu document = attendre(lire(m_boutique + QStringLiteral("/bons_commande/d1")));
    QCOMPARE(document.champs.valeur("numero_bc"), Valeur("BC-2025-0001"));
    QCOMPARE(document.champs.valeur("fournisseur"), Valeur("f1"));
    QVERIFY(document.champs.valeur("date_creation").estTexte());

    QCOMPARE(attendre(creer(QStringLiteral("d2"))), QStringLiteral("BC-2025-0002"));
    // The same document again: it already exists, its stored number is given back and nothing advances.
    QCOMPARE(attendre(creer(QStringLiteral("d1"))), QStringLiteral("BC-2025-0001"));
    // Three calls but two documents: the counter stands at 2.
    QCOMPARE(attendre(lire(m_boutique + QStringLiteral("/compteurs/bons_commande")))
                 .champs.valeur("dernier_numero"),
             Valeur(2));
}

void TestRestCommits::numerosConcurrents()
{
    std::exception_ptr erreur;
    QStringList numeros;
    // Nobody awaits these tasks, so a failure is put aside here instead of being lost with its
    // task.
    auto lancer = [&](const QString& id) -> QCoro::Task<void> {
        try {
            numeros << co_await creer(id);
        } catch (...) {
            erreur = std::current_exception();
        }
    };
    auto premier = lancer(QStringLiteral("x1"));
    // Starts before the first has been waited for, so both can read the counter at the same value.
    // The one that comes second must then take the next number, not fail or repeat 0001.
    auto second = lancer(QStringLiteral("x2"));
    // Ends on two numbers, or on one number and one failure, which the next check then reports.
    QTRY_COMPARE_WITH_TIMEOUT(numeros.size() + (erreur ? 1 : 0), 2, 10000);
    QVERIFY(!erreur);
    // Either call may finish first.
    numeros.sort();
    QCOMPARE(numeros, (QStringList{QStringLiteral("BC-2025-0001"), QStringLiteral("BC-2025-0002")}));
}

void TestRestCommits::nouvelleAnneeEtGrandsNumeros()
{
    const QString compteur = m_boutique + QStringLiteral("/compteurs/bons_commande");
    // A counter left at 41 in 2024. The fixed clock says 2025, so counting starts again at 1
    // instead of going on to 42.
    attendre(valider(Json::array(
        {ecritureCreation({}, compteur, Carte{{"annee", Valeur(2024)}, {"dernier_numero", Valeur(41)}})})));
    QCOMPARE(attendre(creer(QStringLiteral("n1"))), QStringLiteral("BC-2025-0001"));
    QCOMPARE(attendre(lire(compteur)).champs.valeur("annee"), Valeur(2025));

    // Read again after the creation, whose write changed the update time: the update below is tied
    // to the version read here.
    const DocumentRestLu lu = attendre(lire(compteur));
    attendre(valider(Json::array(
        {ecritureMiseAJour(compteur, Carte{{"dernier_numero", Valeur(9999)}}, *lu.dateMiseAJour)})));
    // 9999 + 1: four digits are a minimum width, so the number grows to five instead of being cut
    // or starting over.
    QCOMPARE(attendre(creer(QStringLiteral("n2"))), QStringLiteral("BC-2025-10000"));
}

// change picks the wording that says the balance moved in the meantime. Amounts are rounded to
// whole units in the messages: 150.6 reads 151 and 49.5 reads 50.
void TestRestCommits::montants_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<double>("montant");
    QTest::addColumn<double>("solde");
    QTest::addColumn<QString>("message");
    QTest::newRow("au-dessus")
        << false << 150.6 << 100.0
        << "Le montant du remboursement (151) dépasse le solde de créance actuel (100).";
    QTest::newRow("solde changé") << true << 80.0 << 49.5
                                  << "Le montant du remboursement (80) dépasse le solde de créance actuel, "
                                     "qui a changé entretemps (50).";
    // Repaying the whole balance is allowed; it takes more than the balance to be refused.
    QTest::newRow("égal") << false << 100.0 << 100.0 << QString();
    QTest::newRow("nul") << false << 0.0 << 100.0 << "Le montant doit être positif.";
    QTest::newRow("négatif") << false << -5.0 << 100.0 << "Le montant doit être positif.";
}

void TestRestCommits::montants()
{
    QFETCH(bool, change);
    QFETCH(double, montant);
    QFETCH(double, solde);
    QFETCH(QString, message);
    // No refusal is nullopt, turned here into the empty text that the accepted row expects.
    QCOMPARE(verifierMontantRemboursement(change, QStringLiteral("créance"),
                                          MontantMineur(Nombre(montant), 2), MontantMineur(Nombre(solde), 2))
                 .value_or(QString()),
             message);
}

// Each call draws a new id, so two calls make two distinct repayments. Keep the returned value
// when the id is needed later, as remboursements() does.
RemboursementRestService::Remboursement TestRestCommits::remboursement(double montant)
{
    return {QStringLiteral("appareil-1"),
            m_session.uid,
            QStringLiteral("solde_creance_enc"),
            m_boutique + QStringLiteral("/clients/k1"),
            QStringLiteral("Client"),
            QStringLiteral("créance"),
            QStringLiteral("especes"),
            montant,
            std::nullopt,
            genererId(),
            QStringLiteral("remboursements_creance")};
}

// A client owing 100, written as the backend does: a client creates its files with no balance.
void TestRestCommits::creerClientDebiteur(const QString& chemin)
{
    // Writes into the store on the server's side, without going through the client's requests.
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = Carte{{"solde_creance_enc", Valeur(100)}};
        s.magasin().valider(QStringLiteral("talvo-dev"), {e});
    });
}

// Returns the refusal so that a test can check its code and text. A repayment that goes through
// gives the code aucune-erreur, which makes those checks fail; exceptions of another type are not
// caught.
ErreurFonctionServeur TestRestCommits::echecRemboursement(RemboursementRestService::Remboursement r)
{
    try {
        attendre(RemboursementRestService::appliquer(std::move(r)));
    } catch (const ErreurFonctionServeur& e) {
        return e;
    }
    return ErreurFonctionServeur(QStringLiteral("aucune-erreur"), {}, false, {});
}

void TestRestCommits::remboursements()
{
    // Has to come before creerClientDebiteur(): the shop has no client k1 yet.
    const ErreurFonctionServeur absent = echecRemboursement(remboursement(10));
    QCOMPARE(absent.code(), QStringLiteral("not-found"));
    QCOMPARE(absent.texte(), QStringLiteral("Client introuvable."));

    const QString client = m_boutique + QStringLiteral("/clients/k1");
    creerClientDebiteur(client);
    // Refused, so the balance is still 100 for the full repayment that follows.
    const ErreurFonctionServeur trop = echecRemboursement(remboursement(150.6));
    QCOMPARE(trop.code(), QStringLiteral("failed-precondition"));
    QCOMPARE(trop.texte(),
             QStringLiteral("Le montant du remboursement (151) dépasse le solde de créance actuel (100)."));

    // Kept in a variable because its id names the stored repayment read below.
    const RemboursementRestService::Remboursement total = remboursement(100);
    attendre(RemboursementRestService::appliquer(total));
    const DocumentRestLu parent = attendre(lire(client));
    // Whole results are stored as integers.
    QCOMPARE(parent.champs.valeur("solde_creance_enc"), Valeur(0));
    QCOMPARE(parent.champs.valeur("auteur_id"), Valeur(m_session.uid));
    const DocumentRestLu enregistre =
        attendre(lire(client + QStringLiteral("/remboursements_creance/") + total.remboursementId));
    QCOMPARE(enregistre.champs.valeur("montant_enc"), Valeur(100));
    QCOMPARE(enregistre.champs.valeur("mode"), Valeur("especes"));
    QVERIFY(enregistre.champs.valeur("date").estTexte());
}

void TestRestCommits::reponsesPerdues()
{
    const QString client = m_boutique + QStringLiteral("/clients/k1");
    creerClientDebiteur(client);
    ProxyCoupure proxy(QUrl(m_client->racine()));
    ConfigurationRest::definirRacine(QUrl(proxy.racine()));
    // The client gets no answer to these commits although the backend may have applied them, so it
    // has to try again without knowing.
    proxy.perdreReponsesCommit(2);

    // The retry finds the lowered balance (40 < 60) but also the repayment: it succeeded once.
    attendre(RemboursementRestService::appliquer(remboursement(60)));
    QVERIFY(proxy.commitsRelayes() >= 1);
    // The checks read straight from the backend, past the proxy.
    ConfigurationRest::definirRacine(QUrl(m_client->racine()));
    // 100 - 60 = 40. A second application would leave -20, or be refused since 60 is above 40.
    QCOMPARE(attendre(lire(client)).champs.valeur("solde_creance_enc"), Valeur(40));
    QCOMPARE(attendre(FirestoreRestLectureService::lireCollection(QStringLiteral("remboursements_creance"),
                                                                  client))
                 .documents.size(),
             1);

    ConfigurationRest::definirRacine(QUrl(proxy.racine()));
    proxy.perdreReponsesCommit(2);
    // The same for numbering: the retry finds p1 already created and gives back its number, so the
    // counter stays at 1 instead of reaching 2.
    QCOMPARE(attendre(creer(QStringLiteral("p1"))), QStringLiteral("BC-2025-0001"));
    ConfigurationRest::definirRacine(QUrl(m_client->racine()));
    QCOMPARE(attendre(lire(m_boutique + QStringLiteral("/compteurs/bons_commande")))
                 .champs.valeur("dernier_numero"),
             Valeur(1));
}

// No widget is used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestRestCommits)
#include "test_rest_commits.moc"
