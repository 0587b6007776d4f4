/*
 * Sends a table of REST document requests, each under one account's token, and compares the HTTP
 * status with the expected one. The fixture first registers the accounts and seeds documents
 * straight into the server's store; the data function then lists the requests and the test
 * function sends one per row. The rows share that server and store, and nothing is reset between
 * them, so an accepted write stays visible to the rows after it.
 */
#include <QHash>
#include <QTest>

#include "backend/auth/service_comptes.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"

// What the commissions leave behind or read is the backend's: the actors' counters, the wallet movements,
// the payment keys, the daily aggregates, the server-dated active days and a shop's creation date; over
// REST with real tokens.
class TestReglesCommissions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the rows, and pairs decision_data with decision by the _data
    // suffix, so the two must be renamed together.
    void initTestCase();
    void decision_data();
    void decision();

private:
    std::unique_ptr<ClientServices> m_client;
    // Keyed by the names used in the "compte" column. operator[] inserts a default session for an
    // unknown key, so a misspelt account gives a request with the wrong token, not a lookup error.
    QHash<QString, SessionTest> m_comptes;
};

void TestReglesCommissions::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    for (const char* genre : {"dealer", "autre", "proprietaire", "delegue"})
        m_comptes.insert(QString::fromLatin1(genre),
                         m_client->inscrire(QString::fromLatin1(genre) + QStringLiteral("@commissions.fr")));
    // The claim is attached by uid, so the account has to be registered first.
    m_client->surServeur([&](ServeurBackend& s) {
        s.services().comptes().definirRevendications(m_comptes[QStringLiteral("delegue")].uid,
                                                     Carte{{QStringLiteral("admin_delegue"), true}});
    });
    // The session from registration was obtained before the claim was set; signing in again
    // replaces it with a later one.
    m_comptes[QStringLiteral("delegue")] = m_client->connecter(QStringLiteral("delegue@commissions.fr"));
    const QString dealer = m_comptes[QStringLiteral("dealer")].uid;
    const QString proprietaire = m_comptes[QStringLiteral("proprietaire")].uid;
    const auto ecriture = [](const QString& chemin, Carte champs) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = std::move(champs);
        return e;
    };
    m_client->surServeur([&](ServeurBackend& s) {
        // Seeding bypasses REST, where the rows below expect counter writes to be refused. The
        // project name must match the one in the URL built by decision. The seeded counters, 1 and
        // false, differ from the 5 and true sent later, so those requests ask for a real change.
        s.magasin().valider(
            QStringLiteral("talvo-dev"),
            {ecriture(QStringLiteral("reseau/") + dealer,
                      Carte{{QStringLiteral("uid"), dealer},
                            {QStringLiteral("type"), "dealer"},
                            {QStringLiteral("statut"), "actif"},
                            {QStringLiteral("nb_boutiques_actives"), 1},
                            {QStringLiteral("seuil_retrait_atteint"), false}}),
             ecriture(QStringLiteral("boutiques/b1"),
                      Carte{{QStringLiteral("proprietaire_uid"), proprietaire},
                            {QStringLiteral("membres_ids"), Liste{Valeur(proprietaire)}},
                            {QStringLiteral("dealer_parrain_id"), dealer}}),
             ecriture(QStringLiteral("operations_idempotence/x"), Carte{{QStringLiteral("reponse"), "r"}})});
    });
}

// Values must follow the column order. Qt Test turns a plain literal into a QString, which is why
// the method and body columns need an explicit QByteArray.
void TestReglesCommissions::decision_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin"); // {dealer}: the dealer's uid
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("attendu");

    // The value is pasted in as raw JSON without escaping: "nb_ventes" with {"integerValue":"1"}
    // gives {"fields":{"nb_ventes":{"integerValue":"1"}}}.
    const auto champ = [](const char* nom, const char* valeur) {
        return QByteArray(R"({"fields":{")") + nom + R"(":)" + valeur + "}}";
    };
    const QByteArray nombre = champ("nb_boutiques_actives", R"({"integerValue":"5"})");
    const QByteArray seuil = champ("seuil_retrait_atteint", R"({"booleanValue":true})");
    const QByteArray commission = champ("montant_enc", R"({"integerValue":"5000"})");
    // Ends at the equals sign so that a row can append the one field it updates, which must be the
    // field in its body.
    const QString compteurs = QStringLiteral("reseau/{dealer}?updateMask.fieldPaths=");

    QTest::newRow("le dealer lit ses compteurs")
        << "dealer" << QByteArray("GET") << "reseau/{dealer}" << QByteArray() << 200;
    QTest::newRow("un autre dealer ne les lit pas")
        << "autre" << QByteArray("GET") << "reseau/{dealer}" << QByteArray() << 403;
    QTest::newRow("le dealer change ses boutiques actives")
        << "dealer" << QByteArray("PATCH") << compteurs + "nb_boutiques_actives" << nombre << 403;
    QTest::newRow("le dealer se met au seuil")
        << "dealer" << QByteArray("PATCH") << compteurs + "seuil_retrait_atteint" << seuil << 403;
    // Same request as the dealer's own attempt; only the account differs, so the admin claim is
    // what is tested here.
    QTest::newRow("un administrateur change les boutiques actives")
        << "delegue" << QByteArray("PATCH") << compteurs + "nb_boutiques_actives" << nombre << 403;
    QTest::newRow("le dealer s'écrit une commission")
        << "dealer" << QByteArray("PATCH") << "reseau/{dealer}/mouvements_wallet/m1" << commission << 403;
    QTest::newRow("le propriétaire écrit une commission de parrainage")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/b1/mouvements_wallet/m1" << commission << 403;
    QTest::newRow("le propriétaire s'invente un jour actif")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/b1/agregats_journaliers/2026-01-05"
        << champ("nb_ventes", R"({"integerValue":"1"})") << 403;
    QTest::newRow("le propriétaire s'invente un jour du serveur")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/b1/activite_ventes/v1"
        << champ("jour", R"({"stringValue":"2026-01-05"})") << 403;
    // Counterpart of the next row: same account, same shop, another field. Its 200 shows that the
    // owner can update the document, so the following 403 comes down to the creation date.
    QTest::newRow("le propriétaire renomme sa boutique")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/b1?updateMask.fieldPaths=nom_enc"
        << champ("nom_enc", R"({"stringValue":"Chez Awa"})") << 200;
    QTest::newRow("le propriétaire recule la création de sa boutique")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/b1?updateMask.fieldPaths=date_creation"
        << champ("date_creation", R"({"timestampValue":"2025-01-01T08:00:00Z"})") << 403;
    // This key was seeded, so the refusal concerns an existing document; the next row targets one
    // that was not.
    QTest::newRow("le dealer lit une clé de versement")
        << "dealer" << QByteArray("GET") << "operations_idempotence/x" << QByteArray() << 403;
    QTest::newRow("le dealer écrit une clé de versement")
        << "dealer" << QByteArray("PATCH") << "operations_idempotence/y" << commission << 403;
}

void TestReglesCommissions::decision()
{
    QFETCH(QString, compte);
    QFETCH(QByteArray, methode);
    QFETCH(QString, chemin);
    QFETCH(QByteArray, corps);
    QFETCH(int, attendu);
    // Rows without the placeholder pass through unchanged.
    chemin.replace(QStringLiteral("{dealer}"), m_comptes[QStringLiteral("dealer")].uid);
    const auto r = m_client->envoyer(
        methode, QStringLiteral("/v1/projects/talvo-dev/databases/(default)/documents/") + chemin, corps,
        {{"Content-Type", "application/json"},
         {"Authorization", "Bearer " + m_comptes[compte].jeton.toUtf8()}});
    // On failure the raw response is printed, which tells more than the two status codes.
    QVERIFY2(r.code == attendu, r.brut.constData());
}

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestReglesCommissions)
#include "test_regles_commissions.moc"
