/*
 * Runs the kit's document listeners against a test backend, mostly by comparing the snapshots that
 * a Recu gathers with the writes that caused them. One signed-up account serves the whole run, and
 * init() moves to a new collection before each test, so documents from one test don't show up in
 * another. A listener's first snapshot is awaited before the writes or outage under test, because
 * later checks count or index snapshots from there. Tests that need a separate session build a
 * second kit with its own storage and sign in to the same account.
 */
#include <memory>
#include <vector>

#include <QTest>

#include "attente_cloud.h"
#include "backend_test_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/stockage_securise.h"

namespace
{

// Keeps the result's own order, so comparing with "a,b" checks both membership and sorting. An
// empty result gives an empty string.
QString ids(const InstantaneRequete& r)
{
    QStringList l;
    for (const InstantaneDocument& d : r.documents) {
        l.append(d.id());
    }
    return l.join(QLatin1Char(','));
}

} // namespace

class TestEcouteCloud : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void ecriturePropreEnAttentePuisConfirmee();
    void secondAppareilVoitLesEcritures();
    void ecritureRefuseeRetiree();
    void cibleRefuseeEstUneErreur();
    void coupureSignaleePuisReprise();
    void deconnexionArreteLesEcoutes();
    void arretDepuisSaPropreLivraison();

private:
    // Members are destroyed in reverse order, so the kit goes before the storage and the backend
    // it was made from. Keep m_kit below both.
    std::unique_ptr<BackendTestCloud> m_backend;
    StockageSecuriseMemoire m_stockage;
    std::unique_ptr<KitCloud> m_kit;
    QString m_email;
    QString m_uid;
    QString m_collection;
    int m_numero = 0;
};

void TestEcouteCloud::initTestCase()
{
    m_backend = std::make_unique<BackendTestCloud>();
    m_kit = m_backend->nouveauKit(m_stockage);
    m_email = m_backend->nouvelEmail();
    m_uid = attendre(m_kit->auth().inscrire(m_email, QStringLiteral("secret1"))).uid;
}

// The counter goes up before use, so the first test works in utilisateurs/<uid>/ecoute1. The uid
// comes from the sign-up in initTestCase(), which Qt Test runs first.
void TestEcouteCloud::init()
{
    m_collection = QStringLiteral("utilisateurs/%1/ecoute%2").arg(m_uid).arg(++m_numero);
}

void TestEcouteCloud::ecriturePropreEnAttentePuisConfirmee()
{
    BaseDocuments& d = m_kit->documents();
    const RefDocument ref = d.collection(m_collection).document(QStringLiteral("a"));
    Recu<InstantaneDocument> recu;
    recu.ecouter(d.ecouter(ref));
    // The missing document is itself a snapshot and takes index 0. Waiting for it before writing
    // puts the pending write at index 1.
    QTRY_COMPARE(recu.valeurs.size(), size_t(1));
    QVERIFY(!recu.dernier().existe());

    attendre(
        d.definir(ref, {{QStringLiteral("n"), 1}, {QStringLiteral("quand"), Sentinelle::heureServeur()}}));
    // The end of the write call and the confirmed snapshot are separate events, so the flag is
    // polled instead of being read once.
    QTRY_VERIFY(!recu.dernier().metadonnees().ecrituresEnAttente);
    QVERIFY(recu.valeurs.size() >= 3);
    const InstantaneDocument& enAttente = recu.valeurs[1];
    QVERIFY(enAttente.existe());
    QVERIFY(enAttente.metadonnees().ecrituresEnAttente);
    QCOMPARE(enAttente.champ(QStringLiteral("n")), Valeur(1));
    // A server time has no value until the backend sets it: the field is null while pending and a
    // timestamp once confirmed.
    QVERIFY(enAttente.champ(QStringLiteral("quand")).estNul());
    QVERIFY(recu.dernier().champ(QStringLiteral("quand")).estHorodatage());

    // An increment shows at once, computed here.
    const size_t avant = recu.valeurs.size();
    // The task is held, not awaited, so the event loop does not run before the next checks. The
    // new snapshot must therefore be delivered inside this call, with 1 + 4 = 5.
    auto tache = d.mettreAJour(ref, {{QStringLiteral("n"), Sentinelle::incrementer(4)}});
    QCOMPARE(recu.valeurs.size(), avant + 1);
    QCOMPARE(recu.dernier().champ(QStringLiteral("n")), Valeur(5));
    QVERIFY(recu.dernier().metadonnees().ecrituresEnAttente);
    attendre(std::move(tache));
    QTRY_VERIFY(!recu.dernier().metadonnees().ecrituresEnAttente);
    QCOMPARE(recu.dernier().champ(QStringLiteral("n")), Valeur(5));
}

void TestEcouteCloud::secondAppareilVoitLesEcritures()
{
    // Separate storage gives the second kit its own session. It is declared before the kit so that
    // it outlives it.
    StockageSecuriseMemoire stockage;
    auto autre = m_backend->nouveauKit(stockage);
    attendre(autre->auth().connecter(m_email, QStringLiteral("secret1")));
    Recu<InstantaneRequete> recu;
    recu.ecouter(autre->documents().ecouter(
        RequeteCloud(RefCollection(m_collection)).trierPar(QStringLiteral("rang"))));
    QTRY_COMPARE(recu.valeurs.size(), size_t(1));
    QVERIFY(recu.dernier().documents.empty());

    BaseDocuments& d = m_kit->documents();
    const RefCollection c = d.collection(m_collection);
    attendre(d.definir(c.document(QStringLiteral("b")), {{QStringLiteral("rang"), 2}}));
    QTRY_COMPARE(ids(recu.dernier()), QStringLiteral("b"));
    QCOMPARE(recu.dernier().changements.size(), size_t(1));
    QCOMPARE(recu.dernier().changements[0].genre, ChangementDocument::Genre::Ajoute);
    // The write was made by the other kit, so this listener has nothing of its own pending.
    QVERIFY(!recu.dernier().metadonnees.ecrituresEnAttente);

    attendre(d.definir(c.document(QStringLiteral("a")), {{QStringLiteral("rang"), 1}}));
    QTRY_COMPARE(ids(recu.dernier()), QStringLiteral("a,b"));
    // Rank 1 sorts before b's rank 2, so a enters at index 0 although it was written second.
    QCOMPARE(recu.dernier().changements[0].nouvelIndex, 0);

    attendre(d.mettreAJour(c.document(QStringLiteral("a")), {{QStringLiteral("rang"), 3}}));
    QTRY_COMPARE(ids(recu.dernier()), QStringLiteral("b,a"));
    // Rank 3 moves a behind b, which keeps rank 2. The move is expected to report two changes, not
    // one.
    QCOMPARE(recu.dernier().changements.size(), size_t(2));

    attendre(d.supprimer(c.document(QStringLiteral("b"))));
    QTRY_COMPARE(ids(recu.dernier()), QStringLiteral("a"));
    QCOMPARE(recu.dernier().changements[0].genre, ChangementDocument::Genre::Supprime);
    QCOMPARE(recu.dernier().changements[0].ancienIndex, 0);
}

void TestEcouteCloud::ecritureRefuseeRetiree()
{
    BaseDocuments& d = m_kit->documents();
    const RefCollection c = d.collection(m_collection);
    attendre(d.definir(c.document(QStringLiteral("a")), {{QStringLiteral("n"), 1}}));
    Recu<InstantaneRequete> recu;
    recu.ecouter(d.ecouter(RequeteCloud(c)));
    QTRY_COMPARE(recu.valeurs.size(), size_t(1));

    // A batch is applied whole or not at all: the update of the missing document also cancels the
    // valid one on a.
    LotEcritures lot = d.lot();
    lot.mettreAJour(c.document(QStringLiteral("a")), {{QStringLiteral("n"), 2}});
    lot.mettreAJour(c.document(QStringLiteral("absent")), {{QStringLiteral("n"), 2}});
    const auto erreur = erreurCloudDe(lot.valider());
    QVERIFY(erreur);
    QCOMPARE(erreur->code(), QStringLiteral("not-found"));
    // There is no wait here, so the rollback must have been delivered by the time the call reports
    // its error. The values of n run 1, then 2 while pending, then 1 again.
    QVERIFY(recu.valeurs.size() >= 3);
    QCOMPARE(recu.valeurs[1].documents[0].champ(QStringLiteral("n")), Valeur(2));
    QVERIFY(recu.valeurs[1].metadonnees.ecrituresEnAttente);
    QCOMPARE(recu.dernier().documents[0].champ(QStringLiteral("n")), Valeur(1));
    QVERIFY(!recu.dernier().metadonnees.ecrituresEnAttente);
}

void TestEcouteCloud::cibleRefuseeEstUneErreur()
{
    Recu<InstantaneDocument> recu;
    // The path lies outside the signed-in user's own documents. The refusal must reach the
    // listener as an error, with no empty snapshot before it.
    recu.ecouter(m_kit->documents().ecouter(RefDocument(QStringLiteral("utilisateurs/quelqu-un-d-autre"))));
    QTRY_VERIFY(recu.erreur.has_value());
    QCOMPARE(recu.erreur->code(), QStringLiteral("permission-denied"));
    QVERIFY(recu.valeurs.empty());
}

void TestEcouteCloud::coupureSignaleePuisReprise()
{
    BaseDocuments& d = m_kit->documents();
    const RefCollection c = d.collection(m_collection);
    attendre(d.definir(c.document(QStringLiteral("a")), {{QStringLiteral("n"), 1}}));
    Recu<InstantaneRequete> recu;
    recu.ecouter(d.ecouter(RequeteCloud(c)));
    QTRY_COMPARE(recu.valeurs.size(), size_t(1));

    m_backend->arreter();
    // Losing the backend is not an error for a listener: it keeps its last documents and marks
    // them as coming from the cache.
    QTRY_VERIFY(recu.dernier().metadonnees.depuisCache);
    QCOMPARE(ids(recu.dernier()), QStringLiteral("a"));
    const auto horsLigne =
        erreurCloudDe(d.definir(c.document(QStringLiteral("b")), {{QStringLiteral("n"), 2}}));
    QVERIFY(horsLigne);
    QCOMPARE(horsLigne->code(), QStringLiteral("unavailable"));
    QVERIFY(!recu.erreur);

    m_backend->redemarrer();
    // Restarting and reconnecting can outlast the five seconds that QTRY macros allow by default.
    QTRY_VERIFY_WITH_TIMEOUT(!recu.dernier().metadonnees.depuisCache, 10000);
    // The write made during the outage ended in an error, so b is written again.
    attendre(d.definir(c.document(QStringLiteral("b")), {{QStringLiteral("n"), 2}}));
    QTRY_COMPARE(ids(recu.dernier()), QStringLiteral("a,b"));
    QVERIFY(!recu.erreur);
}

void TestEcouteCloud::deconnexionArreteLesEcoutes()
{
    StockageSecuriseMemoire stockage;
    // Signing out a second kit leaves the session of m_kit intact for the tests that follow.
    auto autre = m_backend->nouveauKit(stockage);
    attendre(autre->auth().connecter(m_email, QStringLiteral("secret1")));
    Recu<InstantaneRequete> recu;
    recu.ecouter(autre->documents().ecouter(RequeteCloud(RefCollection(m_collection))));
    QTRY_COMPARE(recu.valeurs.size(), size_t(1));

    // Listeners of the previous user are refused once signed out, not kept under its identity.
    attendre(autre->auth().deconnecter());
    QTRY_VERIFY(recu.erreur.has_value());
    QCOMPARE(recu.erreur->code(), QStringLiteral("unauthenticated"));
}

void TestEcouteCloud::arretDepuisSaPropreLivraison()
{
    BaseDocuments& d = m_kit->documents();
    const RefCollection c = d.collection(m_collection);
    attendre(d.definir(c.document(QStringLiteral("a")), {{QStringLiteral("rang"), 1}}));
    // premier() stops listening from inside the delivery of the first snapshot.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(ids(attendre(d.ecouter(RequeteCloud(c)).premier())), QStringLiteral("a"));
        QVERIFY(attendre(d.ecouter(c.document(QStringLiteral("a"))).premier()).existe());
    }
}

// Listeners need an event loop but no display, hence the guiless main. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEcouteCloud)
#include "test_ecoute_cloud.moc"
