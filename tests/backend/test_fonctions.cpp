/*
 * Exercises the backend's callable functions over HTTP, from the request body through to the
 * status, message and result sent back. The fixture registers small functions on the running
 * server, one per behaviour to observe, and the tests post raw JSON to them through appeler(). The
 * client and the signed-in session are opened once and shared by the tests, so journal documents
 * written by one call are still there for the next.
 */
#include <stdexcept>

#include <QTest>

#include "backend/auth/identite.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "client_services.h"

namespace
{

// The document path depends on the id alone, so two calls with the same id target the same
// document. genre is left at its default.
Ecriture ecritureJournal(const QString& id)
{
    Ecriture e;
    e.chemin = QStringLiteral("journal/") + id;
    e.champs = Carte{{QStringLiteral("ecrit"), true}};
    return e;
}

// Searches the codes through nomStatut() itself, so no second table of names has to be kept in
// step. A name that matches nothing becomes Inconnu.
CodeStatut statutNomme(const QString& nom)
{
    for (int i = 0; i <= 16; ++i)
        if (nomStatut(static_cast<CodeStatut>(i)) == nom)
            return static_cast<CodeStatut>(i);
    return CodeStatut::Inconnu;
}

} // namespace

// QTest runs initTestCase() first, then the other slots in declaration order; a slot ending in
// _data supplies the rows for the slot of the same name.
class TestFonctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resultatEtEcrituresDansLaTransaction();
    void erreursTypees_data();
    void erreursTypees();
    void refus_data();
    void refus();

private:
    // The body is sent byte for byte, which lets refus() post malformed JSON. An empty jeton makes
    // the call anonymous.
    ReponseServices appeler(const QString& nom, const QByteArray& corps, const QString& jeton);

    std::unique_ptr<ClientServices> m_client;
    SessionTest m_session;
};

void TestFonctions::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    m_session = m_client->inscrire(QStringLiteral("fonctions@boutique.fr"));
    m_client->surServeur([](ServeurBackend& s) {
        RegistreFonctions& r = s.services().fonctions();
        r.enregistrer(QStringLiteral("essai"), [](ContexteFonction& c, const Valeur& donnees) {
            const QString id = donnees[QStringLiteral("id")].versTexte();
            // Read before the write below, so dejaLa tells whether an earlier call had stored the
            // document, not this one.
            const bool dejaLa = c.lire(QStringLiteral("journal/") + id).has_value();
            c.ecrire(ecritureJournal(id));
            // donnees is sent back untouched, so the test can check both the decoding of the
            // request and the encoding of the reply.
            return Valeur(Carte{{QStringLiteral("uid"), c.appelant()->uid},
                                {QStringLiteral("recu"), donnees},
                                {QStringLiteral("dejaLa"), dejaLa}});
        });
        // The lambda only throws, so its return type has to be spelled out; it would otherwise be
        // deduced as void.
        r.enregistrer(QStringLiteral("refuser"), [](ContexteFonction& c, const Valeur& donnees) -> Valeur {
            // Written before the throw on purpose: erreursTypees() then checks that the document
            // does not exist.
            c.ecrire(ecritureJournal(QStringLiteral("refus")));
            throw ErreurFonction(statutNomme(donnees[QStringLiteral("statut")].versTexte()),
                                 QStringLiteral("Refusé par l'essai"),
                                 Carte{{QStringLiteral("motif"), "essai"}});
        });
        // Throws something other than ErreurFonction. The caller must get a plain INTERNAL,
        // without the exception's own text.
        r.enregistrer(QStringLiteral("planter"), [](ContexteFonction&, const Valeur&) -> Valeur {
            throw std::runtime_error("détail interne");
        });
        // Acces::Public lets a call without an account reach the function, where appelant() is
        // null. The registrations above omit it, and "essai" answers 401 to such a call.
        r.enregistrer(
            QStringLiteral("publique"),
            [](ContexteFonction& c, const Valeur&) { return Valeur(c.appelant() == nullptr); },
            RegistreFonctions::Acces::Public);
    });
}

ReponseServices TestFonctions::appeler(const QString& nom, const QByteArray& corps, const QString& jeton)
{
    QList<QPair<QByteArray, QByteArray>> entetes{{"Content-Type", "application/json; charset=utf-8"}};
    if (!jeton.isEmpty())
        entetes.append({"Authorization", "Bearer " + jeton.toUtf8()});
    return m_client->envoyer("POST", QStringLiteral("/talvo-dev/us-central1/") + nom, corps, entetes);
}

void TestFonctions::resultatEtEcrituresDansLaTransaction()
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold (it would become 9007199254740992).
    // It travels as text in an Int64Value wrapper and must come back exact.
    const QByteArray corps =
        R"({"data":{"id":"a1","n":{"@type":"type.googleapis.com/google.protobuf.Int64Value","value":"9007199254740993"},"x":2.5}})";
    auto r = appeler(QStringLiteral("essai"), corps, m_session.jeton);
    QCOMPARE(r.code, 200);
    QVERIFY(r.json["result"]["uid"] == m_session.uid.toStdString());
    QVERIFY(r.json["result"]["recu"]["n"] == 9007199254740993LL);
    QVERIFY(r.json["result"]["recu"]["x"] == 2.5);
    QVERIFY(r.json["result"]["dejaLa"] == false);
    // Same id "a1" again: dejaLa turns true only if the first call's write was committed.
    r = appeler(QStringLiteral("essai"), corps, m_session.jeton);
    QVERIFY(r.json["result"]["dejaLa"] == true);
}

void TestFonctions::erreursTypees_data()
{
    QTest::addColumn<QString>("statut");
    QTest::addColumn<int>("http");
    // Several statuses share an HTTP code, such as 400 for INVALID_ARGUMENT, FAILED_PRECONDITION
    // and OUT_OF_RANGE, so the test compares the status name as well as the code.
    const QList<QPair<const char*, int>> table = {{"CANCELLED", 499},
                                                  {"UNKNOWN", 500},
                                                  {"INVALID_ARGUMENT", 400},
                                                  {"DEADLINE_EXCEEDED", 504},
                                                  {"NOT_FOUND", 404},
                                                  {"ALREADY_EXISTS", 409},
                                                  {"PERMISSION_DENIED", 403},
                                                  {"RESOURCE_EXHAUSTED", 429},
                                                  {"FAILED_PRECONDITION", 400},
                                                  {"ABORTED", 409},
                                                  {"OUT_OF_RANGE", 400},
                                                  {"UNIMPLEMENTED", 501},
                                                  {"INTERNAL", 500},
                                                  {"UNAVAILABLE", 503},
                                                  {"DATA_LOSS", 500},
                                                  {"UNAUTHENTICATED", 401}};
    for (const auto& [statut, http] : table)
        QTest::newRow(statut) << QString::fromLatin1(statut) << http;
}

void TestFonctions::erreursTypees()
{
    QFETCH(QString, statut);
    QFETCH(int, http);
    const auto r = appeler(QStringLiteral("refuser"), "{\"data\":{\"statut\":\"" + statut.toLatin1() + "\"}}",
                           m_session.jeton);
    QCOMPARE(r.code, http);
    QCOMPARE(r.statut(), statut);
    QCOMPARE(r.message(), QStringLiteral("Refusé par l'essai"));
    QVERIFY(r.json["error"]["details"]["motif"] == "essai");
    // The refused function's write was not committed.
    const auto lu = m_client->document("GET", QStringLiteral("talvo-dev"), QStringLiteral("/journal/refus"),
                                       m_session.jeton);
    QCOMPARE(lu.code, 404);
}

void TestFonctions::refus_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<bool>("authentifie");
    QTest::addColumn<int>("http");
    QTest::addColumn<QString>("statut");
    // An empty message means that the text is not compared.
    QTest::addColumn<QString>("message");
    QTest::newRow("fonction inconnue")
        << "inconnue" << QByteArray(R"({"data":null})") << true << 404 << "NOT_FOUND"
        << "";
    QTest::newRow("sans compte") << "essai" << QByteArray(R"({"data":{"id":"b"}})") << false << 401
                                 << "UNAUTHENTICATED"
                                 << "";
    // The data member is valid here; the extra member alone gets the request refused.
    QTest::newRow("membre en trop") << "essai" << QByteArray(R"({"data":1,"autre":2})") << true << 400
                                    << "INVALID_ARGUMENT"
                                    << "Bad Request";
    QTest::newRow("sans data") << "essai" << QByteArray(R"({})") << true << 400 << "INVALID_ARGUMENT"
                               << "Bad Request";
    QTest::newRow("JSON invalide") << "essai" << QByteArray("{") << true << 400 << "INVALID_ARGUMENT"
                                   << "Bad Request";
    QTest::newRow("type inconnu") << "essai" << QByteArray(R"({"data":{"@type":"x","value":"1"}})") << true
                                  << 400 << "INVALID_ARGUMENT"
                                  << "Bad Request";
    QTest::newRow("exception interne")
        << "planter" << QByteArray(R"({"data":null})") << true << 500 << "INTERNAL"
        << "INTERNAL";
    QTest::newRow("publique sans compte")
        << "publique" << QByteArray(R"({"data":null})") << false << 200 << ""
        << "";
}

void TestFonctions::refus()
{
    QFETCH(QString, nom);
    QFETCH(QByteArray, corps);
    QFETCH(bool, authentifie);
    QFETCH(int, http);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    const auto r = appeler(nom, corps, authentifie ? m_session.jeton : QString());
    QCOMPARE(r.code, http);
    // A successful reply is expected to carry no status, hence the empty text in the 200 row.
    QCOMPARE(r.statut(), statut);
    if (!message.isEmpty())
        QCOMPARE(r.message(), message);
    // The 200 row calls "publique", whose result is true only when the function saw no caller.
    if (http == 200)
        QVERIFY(r.json["result"] == true);
}

QTEST_GUILESS_MAIN(TestFonctions)
#include "test_fonctions.moc"
