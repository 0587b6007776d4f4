/*
 * Posts raw HTTP commits and function calls to a backend run by the test, with the operation id
 * chosen by hand, and checks that a repeated id returns the stored answer instead of applying the
 * work again. initTestCase registers a function that increments a per-account counter and signs up
 * the main account. The tests then go through envoyer, which signs and sends a request, and
 * compteur, which reads the counter back. Backend, account and counter are shared by the tests, so
 * what one test adds stays for the next.
 */
#include <memory>
#include <nlohmann/json.hpp>

#include <QTest>

#include "attente_cloud.h"
#include "backend/auth/identite.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "backend_test_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/transport_http.h"
#include "platform/system/stockage_securise.h"

using Json = nlohmann::ordered_json;

// The backend's operation ids (X-Talvo-Id-Operation) on commits and function calls.
class TestOperationsUniquesCloud : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test runs these slots in declaration order. fonctionRepeteeAppliqueeUneFois expects the
    // counter to go from nothing to 1, so a test that calls the function must not be placed before
    // it.
    void commitRepeteAppliqueUneFois();
    void fonctionRepeteeAppliqueeUneFois();
    void commitRefuseNEnregistreRien();
    void identifiantPropreAChaqueAppelant();
    void identifiantMalforme_data();
    void identifiantMalforme();

private:
    // A null idOperation sends no id header, and a null kit means the request is signed as the
    // main account.
    ReponseCloud envoyer(const QString& suffixe,
                         const Json& corps,
                         const QByteArray& idOperation,
                         KitCloud* kit = nullptr);
    Valeur compteur();

    std::unique_ptr<BackendTestCloud> m_backend;
    // Declared before m_kit, which is built on it, so that it is destroyed after the kit.
    StockageSecuriseMemoire m_stockage;
    std::unique_ptr<KitCloud> m_kit;
    TransportHttp m_transport{5000};
    QString m_uid;
    QString m_racine;
};

void TestOperationsUniquesCloud::initTestCase()
{
    m_backend = std::make_unique<BackendTestCloud>();
    m_backend->serveur().executer([](ServeurBackend& s) {
        // The handler captures nothing and takes its state from the context, so it stays valid
        // after initTestCase returns.
        s.services().fonctions().enregistrer(
            QStringLiteral("incrementer"), [](ContexteFonction& c, const Valeur&) -> Valeur {
                const QString chemin = QStringLiteral("utilisateurs/%1/compteurs/c").arg(c.appelant()->uid);
                const auto doc = c.lire(chemin);
                // A missing document counts as 0, so an account's first call writes and returns 1.
                // Each further run adds one, which makes a double application visible in both the
                // answer and the stored value.
                const qint64 n = (doc ? doc->champs.valeur(QStringLiteral("n")).versEntier() : 0) + 1;
                Ecriture e;
                e.chemin = chemin;
                e.champs = {{QStringLiteral("n"), n}};
                c.ecrire(e);
                return Valeur(n);
            });
    });
    m_kit = m_backend->nouveauKit(m_stockage);
    m_uid = attendre(m_kit->auth().inscrire(m_backend->nouvelEmail(), QStringLiteral("secret1"))).uid;
    m_racine = QStringLiteral("projects/%1/databases/(default)/documents").arg(m_backend->options().projet);
}

ReponseCloud TestOperationsUniquesCloud::envoyer(const QString& suffixe,
                                                 const Json& corps,
                                                 const QByteArray& idOperation,
                                                 KitCloud* kit)
{
    TransportHttp::Entetes entetes{{"Content-Type", "application/json"}};
    // The token comes from the chosen kit at each send, and it is what tells the backend which
    // account is calling.
    entetes.append(
        {"Authorization", "Bearer " + attendre((kit ? kit : m_kit.get())->auth().jetonId()).toUtf8()});
    // The test is on null, not on empty: an empty but non-null id would still be sent as a header.
    if (!idOperation.isNull()) {
        entetes.append({"X-Talvo-Id-Operation", idOperation});
    }
    const QUrl url(m_backend->options().urlBackend.toString() + suffixe);
    return attendre(m_transport.envoyer("POST", url, QByteArray::fromStdString(corps.dump()), entetes));
}

Valeur TestOperationsUniquesCloud::compteur()
{
    // Reading with the Serveur source makes the assertion bear on what the backend stored, not on
    // a value held by the kit.
    const InstantaneDocument d = attendre(m_kit->documents().lire(
        RefDocument(QStringLiteral("utilisateurs/%1/compteurs/c").arg(m_uid)), SourceLecture::Serveur));
    return d.champ(QStringLiteral("n"));
}

void TestOperationsUniquesCloud::commitRepeteAppliqueUneFois()
{
    // This document is separate from the one the function increments, so these commits leave
    // compteur() unchanged.
    const QString nom = m_racine + QStringLiteral("/utilisateurs/%1/compteurs/commit").arg(m_uid);
    // An increment is used because it is not idempotent: writing a fixed value twice would look
    // the same as writing it once.
    const Json increment = {
        {"writes",
         Json::array({{{"transform",
                        {{"document", nom.toStdString()},
                         {"fieldTransforms",
                          Json::array({{{"fieldPath", "n"}, {"increment", {{"integerValue", "1"}}}}})}}}}})}};
    const QString suffixe = QStringLiteral("/v1/") + m_racine + QStringLiteral(":commit");
    const ReponseCloud premiere = envoyer(suffixe, increment, "op-commit-1");
    QCOMPARE(premiere.codeHttp, 200);
    // The acknowledgement was lost: the same operation is sent again.
    const ReponseCloud seconde = envoyer(suffixe, increment, "op-commit-1");
    QCOMPARE(seconde.codeHttp, 200);
    // The whole body must match, since the repeat has to receive the first answer and not a new
    // one for the same writes.
    QCOMPARE(seconde.corps, premiere.corps);
    const ReponseCloud autre = envoyer(suffixe, increment, "op-commit-2");
    QCOMPARE(autre.codeHttp, 200);
    QVERIFY(autre.corps != premiere.corps);
    // Without an id nothing can be recognised as a repeat, so the commit is simply applied.
    QCOMPARE(envoyer(suffixe, increment, QByteArray()).codeHttp, 200);

    const InstantaneDocument d = attendre(m_kit->documents().lire(
        RefDocument(QStringLiteral("utilisateurs/%1/compteurs/commit").arg(m_uid)), SourceLecture::Serveur));
    // Four sends, three applications: op-commit-1 once, op-commit-2 once, and the one without an
    // id once.
    QCOMPARE(d.champ(QStringLiteral("n")), Valeur(3));
}

void TestOperationsUniquesCloud::fonctionRepeteeAppliqueeUneFois()
{
    const QString suffixe =
        QStringLiteral("/%1/%2/incrementer").arg(m_backend->options().projet, m_backend->options().region);
    const Json corps = {{"data", nullptr}};
    const ReponseCloud premiere = envoyer(suffixe, corps, "op-fonction-1");
    QCOMPARE(premiere.codeHttp, 200);
    const ReponseCloud seconde = envoyer(suffixe, corps, "op-fonction-1");
    QCOMPARE(seconde.corps, premiere.corps);
    QCOMPARE(compteur(), Valeur(1));
    // The same id on a commit is the same operation: one table for both.
    const Json vide = {{"writes", Json::array()}};
    // The commit has no writes of its own, and the body it gets back is the function's, which
    // shows the answer was looked up by id before the kind of request mattered.
    QCOMPARE(
        envoyer(QStringLiteral("/v1/") + m_racine + QStringLiteral(":commit"), vide, "op-fonction-1").corps,
        premiere.corps);
    // A new id runs the function again: the counter held 1, so the result is 2.
    QCOMPARE(Json::parse(envoyer(suffixe, corps, "op-fonction-2").corps.toStdString())["result"].get<int>(),
             2);
    QCOMPARE(compteur(), Valeur(2));
}

void TestOperationsUniquesCloud::commitRefuseNEnregistreRien()
{
    // The target lies outside the caller's own utilisateurs/uid path, which the backend refuses
    // with 403.
    const Json interdit = {
        {"writes", Json::array({{{"update",
                                  {{"name", (m_racine + QStringLiteral("/utilisateurs/autre")).toStdString()},
                                   {"fields", Json::object()}}}}})}};
    const QString suffixe = QStringLiteral("/v1/") + m_racine + QStringLiteral(":commit");
    QCOMPARE(envoyer(suffixe, interdit, "op-refus").codeHttp, 403);
    // Refused operations are not recorded: the same id is applied once it is allowed.
    const QString nom = m_racine + QStringLiteral("/utilisateurs/%1/compteurs/refus").arg(m_uid);
    const Json permis = {
        {"writes",
         Json::array(
             {{{"update", {{"name", nom.toStdString()}, {"fields", {{"ok", {{"booleanValue", true}}}}}}}}})}};
    QCOMPARE(envoyer(suffixe, permis, "op-refus").codeHttp, 200);
    // A 200 alone could be a replayed answer, so the document itself is read to prove that the
    // write took place.
    const InstantaneDocument d = attendre(m_kit->documents().lire(
        RefDocument(QStringLiteral("utilisateurs/%1/compteurs/refus").arg(m_uid)), SourceLecture::Serveur));
    QVERIFY(d.existe());
}

void TestOperationsUniquesCloud::identifiantPropreAChaqueAppelant()
{
    const QString suffixe =
        QStringLiteral("/%1/%2/incrementer").arg(m_backend->options().projet, m_backend->options().region);
    const Json corps = {{"data", nullptr}};
    QCOMPARE(envoyer(suffixe, corps, "op-partage").codeHttp, 200);
    // Kept as a reference instead of a fixed number, because earlier tests have already moved this
    // counter.
    const Valeur apresPremiere = compteur();
    // Declared before autre so that it outlives the kit using it.
    StockageSecuriseMemoire stockage;
    auto autre = m_backend->nouveauKit(stockage);
    const QString uid =
        attendre(autre->auth().inscrire(m_backend->nouvelEmail(), QStringLiteral("secret1"))).uid;
    // Another account's same id is its own operation: applied, and never given the first answer.
    const ReponseCloud seconde = envoyer(suffixe, corps, "op-partage", autre.get());
    QCOMPARE(seconde.codeHttp, 200);
    const InstantaneDocument sien = attendre(autre->documents().lire(
        RefDocument(QStringLiteral("utilisateurs/%1/compteurs/c").arg(uid)), SourceLecture::Serveur));
    // The new account has no counter document yet, so its first run gives 1. In a full run the
    // main account's op-partage answer carries 3, so a leaked answer would not pass for this one.
    QCOMPARE(sien.champ(QStringLiteral("n")), Valeur(1));
    QCOMPARE(Json::parse(seconde.corps.toStdString())["result"].get<int>(), 1);
    // The second call must not have run under the first account either.
    QCOMPARE(compteur(), apresPremiere);
}

void TestOperationsUniquesCloud::identifiantMalforme_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<bool>("fonction");
    // 201 bytes is one more than the longest id that identifiantMalforme sees accepted.
    QTest::newRow("trop long, commit") << QByteArray(201, 'a') << false;
    QTest::newRow("caractère de contrôle, commit") << QByteArray("op\x01") << false;
    // The two escaped bytes are the UTF-8 form of é, both outside ASCII.
    QTest::newRow("non ASCII, fonction") << QByteArray("op-\xc3\xa9") << true;
    QTest::newRow("trop long, fonction") << QByteArray(201, 'a') << true;
}

// Each row must be rejected on both routes' common terms, 400 and invalid-argument. The closing
// request then uses a 200-byte id, 199 letters plus the digit 0 or 1 taken from fonction, to fix
// the limit from the accepted side.
void TestOperationsUniquesCloud::identifiantMalforme()
{
    QFETCH(QByteArray, id);
    QFETCH(bool, fonction);
    const Valeur avant = compteur();
    const ReponseCloud r = fonction
                               ? envoyer(QStringLiteral("/%1/%2/incrementer")
                                             .arg(m_backend->options().projet, m_backend->options().region),
                                         {{"data", nullptr}}, id)
                               : envoyer(QStringLiteral("/v1/") + m_racine + QStringLiteral(":commit"),
                                         {{"writes", Json::array()}}, id);
    QCOMPARE(r.codeHttp, 400);
    QCOMPARE(erreurDepuisReponse(r, false).code(), QStringLiteral("invalid-argument"));
    // For the function rows this proves the id was rejected before the handler ran. The commit
    // rows carry no writes, so there the status is the real check.
    QCOMPARE(compteur(), avant);
    // The longest id accepted.
    QCOMPARE(envoyer(QStringLiteral("/v1/") + m_racine + QStringLiteral(":commit"),
                     {{"writes", Json::array()}}, QByteArray(199, 'z') + QByteArray::number(fonction))
                 .codeHttp,
             200);
}

QTEST_GUILESS_MAIN(TestOperationsUniquesCloud)
#include "test_operations_uniques_cloud.moc"
