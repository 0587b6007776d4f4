/*
 * Checks how Firestore REST values, errors and requests are translated in both directions. The
 * decoder, the encoder and the error texts are tested alone on literal data; query bodies are
 * compared with what a local capture server received; reads and commits run against a test
 * backend. Two helpers turn a thrown error into a value that can be compared. The root address and
 * the token source are settings of the whole process that several tests replace, so init()
 * restores them and opens a new shop before each test.
 */
#include <cmath>
#include <nlohmann/json.hpp>

#include <QStandardPaths>
#include <QTest>
#include <qcoro/qcorotask.h>

#include "app/core/services/rest/configuration_rest.h"
#include "app/core/services/rest/decodeur_valeur_firestore_rest.h"
#include "app/core/services/rest/erreur_commit_rest.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "capture_requetes.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/values/erreur.h"
#include "tests/backend/client_services.h"
#include "tests/platform/attente_erreur.h"

using Json = nlohmann::ordered_json;
using namespace FirestoreRestCommitService;
using namespace FirestoreRestLectureService;

namespace
{
// Returns the refusal message, or an empty string when decoding succeeds, which matches no row of
// the table. Just ErreurValeur is caught: a row whose JSON does not parse ends in the parser's own
// exception.
QString messageDecodage(const char* texte)
{
    try {
        DecodeurValeurFirestoreRest::decoderValeur(Json::parse(texte));
    } catch (const ErreurValeur& e) {
        return e.message();
    }
    return {};
}

// Runs f and returns the error it threw. When f throws nothing, the result has code 0 and a status
// of its own, with the network flag off, so the checks made on it fail instead of passing by
// accident. Exceptions of another type go through.
template <typename F> ErreurCommitRest erreurDe(F&& f)
{
    try {
        f();
    } catch (const ErreurCommitRest& e) {
        return e;
    }
    return ErreurCommitRest(0, QStringLiteral("AUCUNE_ERREUR"), {}, false);
}
} // namespace

class TestRestDocuments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void decodageDesValeurs();
    void refusDuDecodeur_data();
    void refusDuDecodeur();
    void horodatages_data();
    void horodatages();
    void encodage();
    void nettoyage_data();
    void nettoyage();
    void testsDeLErreur_data();
    void testsDeLErreur();
    void erreursDuKit();
    void formeDesRequetes();
    void lecturesContreLeBackend();
    void requeteContreLeBackend();
    void commitRefuseEtSansUtilisateur();
    void connexionCoupee();
    void delaiDepasse();

private:
    std::unique_ptr<ClientServices> m_client;
    SessionTest m_session;
    // A bare id such as b1; the tests put boutiques/ in front of it.
    QString m_boutique;
    // Grows before each test, data rows included, so documents left by one test are never in the
    // shop of the next.
    int m_numero = 0;
};

void TestRestDocuments::initTestCase()
{
    // Comes before the services are made, so that files they may keep in Qt's standard paths go to
    // the test locations.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_rest_documents"));
    m_client = std::make_unique<ClientServices>();
    m_session = m_client->inscrire(QStringLiteral("rest@boutique.fr"));
    QVERIFY(!m_session.jeton.isEmpty());
}

void TestRestDocuments::init()
{
    // connexionCoupee(), delaiDepasse() and formeDesRequetes() leave the root on a capture server
    // that is gone once they end, and commitRefuseEtSansUtilisateur() leaves no token source.
    ConfigurationRest::definirRacine(QUrl(m_client->racine()));
    const QString jeton = m_session.jeton;
    ConfigurationRest::definirSourceJeton([jeton]() -> QCoro::Task<QString> { co_return jeton; });
    m_boutique = QStringLiteral("b%1").arg(++m_numero);
    QVERIFY(m_client->creerBoutique(m_session, m_boutique));
}

void TestRestDocuments::decodageDesValeurs()
{
    // Usual forms stand beside odd ones: numbers sent as text, a list without values, a reference
    // with no project prefix, a coordinate that is not a number and a field with two kinds at
    // once.
    const Json champs = Json::parse(R"({
        "n": {"nullValue": null}, "t": {"stringValue": "Awa"}, "b": {"booleanValue": true},
        "i": {"integerValue": "-12"}, "r": {"doubleValue": 2.5}, "inf": {"doubleValue": "-Infinity"},
        "nan": {"doubleValue": "NaN"}, "h": {"timestampValue": "2024-03-01T10:00:00Z"},
        "l": {"arrayValue": {"values": [{"integerValue": "1"}, {"stringValue": "x"}]}}, "lv": {"arrayValue": {}},
        "c": {"mapValue": {"fields": {"k": {"doubleValue": 1}}}},
        "ref": {"referenceValue": "projects/p/databases/(default)/documents/boutiques/b1"},
        "refNue": {"referenceValue": "boutiques/b2"},
        "geo": {"geoPointValue": {"latitude": 4.05, "longitude": "x"}},
        "ordre": {"stringValue": "texte", "integerValue": "3"}})");
    const Carte c = DecodeurValeurFirestoreRest::decoderChamps(champs);
    QVERIFY(c.valeur("n").estNul());
    QCOMPARE(c.valeur("t"), Valeur("Awa"));
    QCOMPARE(c.valeur("b"), Valeur(true));
    // Firestore's JSON carries integers as text, which keeps all 64 bits where a JSON number might
    // not.
    QCOMPARE(c.valeur("i"), Valeur(-12));
    QCOMPARE(c.valeur("r"), Valeur(2.5));
    QCOMPARE(c.valeur("inf").versReel(), -std::numeric_limits<double>::infinity());
    // NaN differs from itself, so comparing it with another NaN would fail.
    QVERIFY(std::isnan(c.valeur("nan").versReel()));
    QCOMPARE(c.valeur("h"), Valeur(Horodatage(1709287200, 0)));
    QCOMPARE(c.valeur("l"), Valeur(Liste{Valeur(1), Valeur("x")}));
    // An arrayValue with no values key is an empty list, not an error.
    QCOMPARE(c.valeur("lv"), Valeur(Liste{}));
    // The JSON number is a plain 1, but the doubleValue key decides: the result is the real 1.0.
    QCOMPARE(c.valeur("c"), Valeur(Carte{{"k", Valeur(1.0)}}));
    // What comes before the document's own path is removed, up to and including /documents/; the
    // next field has no such prefix and is kept whole.
    QCOMPARE(c.valeur("ref"), Valeur(ReferenceDocument{QStringLiteral("boutiques/b1")}));
    QCOMPARE(c.valeur("refNue"), Valeur(ReferenceDocument{QStringLiteral("boutiques/b2")}));
    // The longitude is the text x: an unreadable coordinate becomes 0 and the latitude is kept,
    // where a point that is not an object is refused as a whole.
    QCOMPARE(c.valeur("geo"), Valeur(PointGeo{4.05, 0}));
    // Two kinds in one value: the text is taken and the integer ignored.
    QCOMPARE(c.valeur("ordre"), Valeur("texte"));
    // A null JSON, as for a document without fields, gives an empty map.
    QVERIFY(DecodeurValeurFirestoreRest::decoderChamps(Json()).estVide());
}

void TestRestDocuments::refusDuDecodeur_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    // The messages hold accented letters, so they are read as UTF-8.
    const auto cas = [](const char* nom, const char* json, const char* message) {
        QTest::newRow(nom) << QByteArray(json) << QString::fromUtf8(message);
    };
    cas("pas un objet", "12", "Valeur Firestore illisible.");
    cas("texte", R"({"stringValue": 3})", "Texte Firestore illisible.");
    cas("booléen", R"({"booleanValue": "oui"})", "Booléen Firestore illisible.");
    cas("entier", R"({"integerValue": "douze"})", "Entier Firestore illisible.");
    cas("réel", R"({"doubleValue": "beaucoup"})", "Nombre décimal Firestore illisible.");
    cas("horodatage", R"({"timestampValue": 5})", "Horodatage Firestore illisible.");
    // Without Z or an offset the instant is unknown, so the text is refused rather than read as
    // local time.
    cas("horodatage sans zone", R"({"timestampValue": "2024-03-01T10:00:00"})",
        "Horodatage Firestore illisible.");
    // Half past midnight at +01:00 is 23:30 UTC on the day before, which falls in year 0. The
    // range is therefore checked after the shift to UTC, not on the digits as written.
    cas("horodatage avant l'an 1 une fois décalé", R"({"timestampValue": "0001-01-01T00:30:00+01:00"})",
        "Horodatage Firestore illisible.");
    // The other end: 23:30 at -01:00 is 00:30 UTC on the first day of year 10000.
    cas("horodatage après l'an 9999 une fois décalé", R"({"timestampValue": "9999-12-31T23:30:00-01:00"})",
        "Horodatage Firestore illisible.");
    cas("carte", R"({"mapValue": []})", "Carte Firestore illisible.");
    // The map itself is an object here and its fields are not, so the message comes from the
    // reading of fields, not of the map.
    cas("champs", R"({"mapValue": {"fields": 1}})", "Champs de document illisibles.");
    cas("tableau", R"({"arrayValue": 1})", "Tableau Firestore illisible.");
    cas("tableau values", R"({"arrayValue": {"values": {}}})", "Tableau Firestore illisible.");
    cas("référence", R"({"referenceValue": 1})", "Référence Firestore illisible.");
    cas("point", R"({"geoPointValue": 1})", "Point géographique Firestore illisible.");
    cas("octets", R"({"bytesValue": "AAE="})", "Type de valeur Firestore non pris en charge : bytesValue");
    // When no key is known, the message lists them all, joined by commas.
    cas("inconnu", R"({"a": 1, "b": 2})", "Type de valeur Firestore non pris en charge : a, b");
}

void TestRestDocuments::refusDuDecodeur()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    QCOMPARE(messageDecodage(json.constData()), message);
}

void TestRestDocuments::horodatages_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<qint64>("secondes");
    QTest::addColumn<int>("nanos");
    // 10:00 at +02:00 is 08:00 UTC: 1709287200 - 7200 = 1709280000. The half second becomes
    // 500000000 nanoseconds.
    QTest::newRow("décalage positif") << "2024-03-01T10:00:00.5+02:00" << qint64(1709280000) << 500000000;
    QTest::newRow("Z") << "2024-03-01T10:00:00Z" << qint64(1709287200) << 0;
    // A negative offset is added: 1709287200 + 5400 = 1709292600. All nine decimals are kept.
    QTest::newRow("décalage négatif")
        << "2024-03-01T10:00:00.123456789-01:30" << qint64(1709292600) << 123456789;
    // 00:30 at -01:00 is 01:30 UTC, still in year 1, so it is accepted: 5400 seconds after the
    // first second of that year, -62135596800.
    QTest::newRow("début de l'an 1, décalé") << "0001-01-01T00:30:00-01:00" << qint64(-62135591400) << 0;
    QTest::newRow("dernière seconde de l'an 9999")
        << "9999-12-31T23:59:59.999999999Z" << qint64(253402300799) << 999999999;
}

void TestRestDocuments::horodatages()
{
    QFETCH(QString, texte);
    QFETCH(qint64, secondes);
    QFETCH(int, nanos);
    QCOMPARE(DecodeurValeurFirestoreRest::decoderHorodatage(texte), Horodatage(secondes, nanos));
}

void TestRestDocuments::encodage()
{
    // The expected text lists the fields in this order, so the map and the JSON both have to keep
    // the order of insertion.
    const Carte carte{{"n", Valeur()},
                      {"t", Valeur("a")},
                      {"i", Valeur(12)},
                      {"r", Valeur(12.0)},
                      {"b", Valeur(false)},
                      {"h", Valeur(Horodatage(1709287200, 5000000))},
                      {"hu", Valeur(Horodatage(1709287200, 5123000))},
                      {"l", Valeur(Liste{Valeur(1)})}};
    // 12 and 12.0 must stay apart: the first is an integerValue written as text, the second a
    // doubleValue. Fractions of a second take three digits when that is enough, six otherwise:
    // 5000000 ns gives .005 and 5123000 ns gives .005123.
    QCOMPARE(
        versValeur(Valeur(carte)).dump(),
        R"({"mapValue":{"fields":{"n":{"nullValue":null},"t":{"stringValue":"a"},"i":{"integerValue":"12"},)"
        R"("r":{"doubleValue":12.0},"b":{"booleanValue":false},"h":{"timestampValue":"2024-03-01T10:00:00.005Z"},)"
        R"("hu":{"timestampValue":"2024-03-01T10:00:00.005123Z"},"l":{"arrayValue":{"values":[{"integerValue":"1"}]}}}}})");
    try {
        // Bytes are refused when writing, as the decoder refuses them when reading, but with a
        // standard exception instead of ErreurValeur.
        versValeur(Valeur::octets("ab"));
        QFAIL("octets encodés");
    } catch (const std::invalid_argument& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Type non supporté : octets"));
    }
}

void TestRestDocuments::nettoyage_data()
{
    QTest::addColumn<QString>("brut");
    QTest::addColumn<QString>("propre");
    // A null QString stands for no reason given; nettoyage() turns it into nullopt.
    QTest::newRow("vide") << QString() << "aucune précision";
    // Runs of spaces, tabs and line breaks become one space, and both ends are trimmed.
    QTest::newRow("blancs") << "  a \n\t b  "
                            << "a b";
    // The full resource name is replaced, so that a message shown to the user does not carry it.
    QTest::newRow("chemin") << "Document projects/p/databases/(default)/documents/x/y introuvable"
                            << "Document [chemin] introuvable";
    // The cut keeps 200 characters and adds the ellipsis after them, 201 in all.
    QTest::newRow("long") << QString(250, QLatin1Char('e'))
                          << QString(200, QLatin1Char('e')) + QStringLiteral("…");
}

void TestRestDocuments::nettoyage()
{
    QFETCH(QString, brut);
    QFETCH(QString, propre);
    QCOMPARE(nettoyerRaison(brut.isNull() ? std::nullopt : std::optional<QString>(brut)), propre);
}

void TestRestDocuments::testsDeLErreur_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<bool>("reseau");
    QTest::addColumn<QString>("drapeaux"); // session, permission, existant, conflit
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("message");
    // A bare 409 counts as a document that already exists. The ABORTED status in the next row
    // turns the same code into a version conflict, so the code alone does not decide.
    QTest::newRow("409 sans statut") << 409 << QString() << false << "0010"
                                     << "HTTP 409 : m"
                                     << "Lecture impossible (HTTP 409 : m).";
    QTest::newRow("409 ABORTED") << 409 << "ABORTED" << false << "0001"
                                 << "HTTP 409 ABORTED : m"
                                 << "Lecture impossible (HTTP 409 ABORTED : m).";
    QTest::newRow("403") << 403 << "PERMISSION_DENIED" << false << "0100"
                         << "HTTP 403 PERMISSION_DENIED : m"
                         << "Accès refusé : vous n'avez pas le droit de lire ces données.";
    QTest::newRow("401") << 401 << QString() << false << "1000"
                         << "HTTP 401 : m"
                         << "Session expirée : reconnectez-vous puis actualisez.";
    // No flag is set, yet the message is a special one: messageErreur() does not rely on these
    // four flags alone.
    QTest::newRow("404") << 404 << "NOT_FOUND" << false << "0000"
                         << "HTTP 404 NOT_FOUND : m"
                         << "Élément introuvable.";
    // -1 stands for no HTTP code, since the column holds a plain int; the test passes nullopt for
    // it.
    QTest::newRow("réseau") << -1 << QString() << true << "0000"
                            << "réseau : m"
                            << "Pas de connexion : impossible d'actualiser la liste.";
}

void TestRestDocuments::testsDeLErreur()
{
    QFETCH(int, code);
    QFETCH(QString, statut);
    QFETCH(bool, reseau);
    QFETCH(QString, drapeaux);
    QFETCH(QString, detail);
    QFETCH(QString, message);
    const ErreurCommitRest e(code < 0 ? std::nullopt : std::optional<int>(code),
                             statut.isEmpty() ? std::nullopt : std::optional<QString>(statut),
                             QStringLiteral("m"), reseau);
    // Each flag prints as 0 or 1, in the order of the column: 0100 means that the permission flag
    // alone is set.
    const QString obtenus = QString::number(e.estSession()) + QString::number(e.estPermission()) +
                            QString::number(e.estDejaExistant()) + QString::number(e.estConflitVersion());
    QCOMPARE(obtenus, drapeaux);
    QCOMPARE(e.detail(), detail);
    QCOMPARE(e.texte(), QStringLiteral("ErreurCommitRest(") + detail + QLatin1Char(')'));
    QCOMPARE(messageErreur(std::make_exception_ptr(e)), message);
}

// The kit's own failures: one to reach the backend reads as the network case, another by its kind.
void TestRestDocuments::erreursDuKit()
{
    const ErreurCloud injoignable(QStringLiteral("unavailable"), QStringLiteral("m"), {}, true);
    QCOMPARE(messageErreur(std::make_exception_ptr(injoignable)),
             QStringLiteral("Pas de connexion : impossible d'actualiser la liste."));
    const ErreurCloud refus(QStringLiteral("permission-denied"), QStringLiteral("m"));
    // The message names the type of the error, and the permission-denied code does not bring the
    // wording used for an HTTP 403.
    QCOMPARE(messageErreur(std::make_exception_ptr(refus)),
             QStringLiteral("Lecture impossible : ErreurCloud."));
}

// The bodies are compared as whole texts, so the order of the keys counts as well as their values.
void TestRestDocuments::formeDesRequetes()
{
    CaptureRequetes capture;
    ConfigurationRest::definirRacine(QUrl(capture.racine()));
    const QString chemin = QStringLiteral("/v1/projects/talvo-dev/databases/(default)/documents");
    // A limit of 5 is sent as 6: the extra document tells whether more exist. With no parent, the
    // query is sent to the root of the documents.
    attendre(lireCollection(QStringLiteral("ventes"), {}, {.limite = 5}));
    // One filter goes out as a plain fieldFilter, and a sort field brings a descending order
    // without being asked for.
    attendre(
        lireCollection(QStringLiteral("ventes"), QStringLiteral("boutiques/b1"),
                       {.filtres = {{QStringLiteral("statut"), QStringLiteral("EQUAL"), Valeur("validee")}},
                        .limite = 50,
                        .triChamp = QStringLiteral("date")}));
    // No limit is given, so the default of 200 is sent as 201. Two filters are wrapped in a
    // compositeFilter joined by AND, and apres becomes a startAt with before set to false, which
    // starts after that value.
    attendre(lireCollection(
        QStringLiteral("ventes"), QStringLiteral("boutiques/b1"),
        {.apres = Valeur(Horodatage(1709287200, 0)),
         .filtres = {{QStringLiteral("total"), QStringLiteral("GREATER_THAN"), Valeur(10)},
                     {QStringLiteral("total"), QStringLiteral("LESS_THAN_OR_EQUAL"), Valeur(99.5)}},
         .triChamp = QStringLiteral("date")}));
    QCOMPARE(capture.requetes().size(), 3);
    QCOMPARE(capture.requetes()[0].ligne, ("POST " + chemin + ":runQuery HTTP/1.1").toUtf8());
    QCOMPARE(capture.requetes()[0].corps,
             R"({"structuredQuery":{"from":[{"collectionId":"ventes"}],"limit":6}})");
    QCOMPARE(capture.requetes()[1].ligne, ("POST " + chemin + "/boutiques/b1:runQuery HTTP/1.1").toUtf8());
    QCOMPARE(
        capture.requetes()[1].corps,
        R"({"structuredQuery":{"from":[{"collectionId":"ventes"}],"limit":51,"where":{"fieldFilter":{"field":{"fieldPath":"statut"},)"
        R"("op":"EQUAL","value":{"stringValue":"validee"}}},"orderBy":[{"field":{"fieldPath":"date"},"direction":"DESCENDING"}]}})");
    QCOMPARE(
        capture.requetes()[2].corps,
        R"({"structuredQuery":{"from":[{"collectionId":"ventes"}],"limit":201,"where":{"compositeFilter":{"op":"AND","filters":[)"
        R"({"fieldFilter":{"field":{"fieldPath":"total"},"op":"GREATER_THAN","value":{"integerValue":"10"}}},)"
        R"({"fieldFilter":{"field":{"fieldPath":"total"},"op":"LESS_THAN_OR_EQUAL","value":{"doubleValue":99.5}}}]}},)"
        R"("orderBy":[{"field":{"fieldPath":"date"},"direction":"DESCENDING"}],)"
        R"("startAt":{"values":[{"timestampValue":"2024-03-01T10:00:00.000Z"}],"before":false}}})");
}

void TestRestDocuments::lecturesContreLeBackend()
{
    const QString chemin = QStringLiteral("boutiques/") + m_boutique + QStringLiteral("/clients/c1");
    // The field named in the first argument is not in the map; it is filled in when the write is
    // applied and read back below.
    attendre(valider(Json::array({ecritureCreation({QStringLiteral("modif_timestamp")}, chemin,
                                                   Carte{{"nom", Valeur("Awa")},
                                                         {"solde", Valeur(12)},
                                                         {"taux", Valeur(2.5)},
                                                         {"actif", Valeur(true)},
                                                         {"tags", Valeur(Liste{Valeur("a")})}})})));
    const DocumentRestLu lu = attendre(lire(chemin));
    QVERIFY(lu.existe);
    QVERIFY(lu.dateMiseAJour && !lu.dateMiseAJour->isEmpty());
    QCOMPARE(lu.champs.valeur("nom"), Valeur("Awa"));
    QCOMPARE(lu.champs.valeur("solde"), Valeur(12));
    QCOMPARE(lu.champs.valeur("taux"), Valeur(2.5));
    QCOMPARE(lu.champs.valeur("actif"), Valeur(true));
    // lire() gives simple values: the list comes back as null and the timestamp as text.
    // lireDocument() further down decodes the same document in full.
    QVERIFY(lu.champs.valeur("tags").estNul());
    QVERIFY(lu.champs.valeur("modif_timestamp").estTexte());

    const std::optional<Carte> decode = attendre(lireDocument(chemin));
    QVERIFY(decode);
    QCOMPARE(decode->valeur("tags"), Valeur(Liste{Valeur("a")}));
    QVERIFY(decode->valeur("modif_timestamp").estHorodatage());

    const QString absent = QStringLiteral("boutiques/") + m_boutique + QStringLiteral("/clients/absent");
    // A missing document is a result and not an error: lire() returns existe false with no update
    // time and no fields, lireDocument() returns nullopt.
    const DocumentRestLu manquant = attendre(lire(absent));
    QVERIFY(!manquant.existe);
    QVERIFY(!manquant.dateMiseAJour);
    QVERIFY(manquant.champs.estVide());
    QVERIFY(!attendre(lireDocument(absent)));
}

void TestRestDocuments::requeteContreLeBackend()
{
    const QString parent = QStringLiteral("boutiques/") + m_boutique;
    Json ecritures = Json::array();
    // Ranks are 1, 1, 3, 4, 5 for v1 to v5, and types a, b, a, b, a. The tie on rank 1 matters for
    // the cursor check below.
    for (int i = 1; i <= 5; ++i)
        ecritures.push_back(
            ecritureCreation({}, parent + QStringLiteral("/articles/v%1").arg(i),
                             Carte{{"rang", Valeur(i <= 2 ? 1 : i)}, {"type", Valeur(i % 2 ? "a" : "b")}}));
    attendre(valider(ecritures));

    // Exactly as many documents as the limit: the extra one asked for is not found, so aSuite is
    // false.
    const ResultatListeRest exact =
        attendre(lireCollection(QStringLiteral("articles"), parent, {.limite = 5}));
    QCOMPARE(exact.documents.size(), 5);
    QVERIFY(!exact.aSuite);
    // Descending by rank, the two kept are v5 and v4. A third was found, so aSuite is true, but it
    // is not returned.
    const ResultatListeRest coupe = attendre(lireCollection(
        QStringLiteral("articles"), parent, {.limite = 2, .triChamp = QStringLiteral("rang")}));
    QCOMPARE(coupe.documents.size(), 2);
    QVERIFY(coupe.aSuite);
    QCOMPARE(coupe.documents[0].id, QStringLiteral("v5"));
    QCOMPARE(coupe.documents[0].champs.valeur("rang"), Valeur(5));

    // In descending order nothing comes after rank 1, and both documents that share that rank are
    // skipped, not just one.
    const ResultatListeRest apres = attendre(lireCollection(
        QStringLiteral("articles"), parent, {.apres = Valeur(1), .triChamp = QStringLiteral("rang")}));
    QCOMPARE(apres.documents.size(), 0);
    const ResultatListeRest filtre = attendre(
        lireCollection(QStringLiteral("articles"), parent,
                       {.filtres = {{QStringLiteral("type"), QStringLiteral("EQUAL"), Valeur("a")},
                                    {QStringLiteral("rang"), QStringLiteral("GREATER_THAN"), Valeur(1)}}}));
    // v3 and v5: v1 has type a too, but its rank is not above 1.
    QCOMPARE(filtre.documents.size(), 2);
}

void TestRestDocuments::commitRefuseEtSansUtilisateur()
{
    const QString chemin = QStringLiteral("boutiques/") + m_boutique + QStringLiteral("/clients/double");
    const Json ecriture = Json::array({ecritureCreation({}, chemin, Carte{{"nom", Valeur("x")}})});
    attendre(valider(ecriture));
    // A creation requires that the document does not exist, so sending the same write twice fails
    // the second time.
    const ErreurCommitRest existant = erreurDe([&] { attendre(valider(ecriture)); });
    QVERIFY2(existant.estDejaExistant(), qPrintable(existant.texte()));

    // The update is tied to an update time that is not the stored one, so it must be refused as a
    // conflict rather than overwrite the document.
    const ErreurCommitRest perime = erreurDe([&] {
        attendre(valider(Json::array({ecritureMiseAJour(chemin, Carte{{"nom", Valeur("y")}},
                                                        QStringLiteral("2000-01-01T00:00:00.000000Z"))})));
    });
    QVERIFY2(perime.estConflitVersion(), qPrintable(perime.texte()));

    // With no token source the read fails as a 401, so callers handle it like an expired session.
    ConfigurationRest::definirSourceJeton({});
    try {
        attendre(lire(chemin));
        QFAIL("lecture sans utilisateur");
    } catch (const ErreurCommitRest& e) {
        QCOMPARE(e.codeHttp(), 401);
        QCOMPARE(e.message(), QStringLiteral("utilisateur non connecté"));
        QCOMPARE(messageErreur(std::current_exception()),
                 QStringLiteral("Session expirée : reconnectez-vous puis actualisez."));
    }
}

void TestRestDocuments::connexionCoupee()
{
    CaptureRequetes capture;
    // Set before the request is sent, so that its connection is closed with no answer.
    capture.couperSansReponse();
    ConfigurationRest::definirRacine(QUrl(capture.racine()));
    const ErreurCommitRest e = erreurDe([] { attendre(lire(QStringLiteral("boutiques/x"))); });
    QVERIFY(e.reseau());
    // No answer means no HTTP code at all, not a code of 0.
    QVERIFY(!e.codeHttp());
    // Just the prefix is compared, since the rest is the reason given for the lost connection.
    QVERIFY(e.detail().startsWith(QStringLiteral("réseau : ")));
}

// A request given a limit and left unanswered fails as a time-out, told apart from a lost connection.
void TestRestDocuments::delaiDepasse()
{
    CaptureRequetes capture;
    capture.garderSansReponse();
    ConfigurationRest::definirRacine(QUrl(capture.racine()));
    const ErreurCommitRest e = erreurDe([&] {
        // The connection stays open and silent, so nothing but this limit of 200 ms ends the wait.
        attendre(envoyer("GET", QUrl(capture.racine() + QStringLiteral("/x")), {},
                         std::chrono::milliseconds(200)));
    });
    // A time-out is still a network error, with delaiDepasse() set on top, so code that tests
    // reseau() alone covers both.
    QVERIFY(e.reseau());
    QVERIFY(e.delaiDepasse());
    QCOMPARE(e.detail(), QStringLiteral("réseau : délai dépassé"));

    // The same server now closes the connection: this must end as a network error without being
    // reported as a time-out.
    capture.couperSansReponse();
    QVERIFY(!erreurDe([] { attendre(lire(QStringLiteral("boutiques/x"))); }).delaiDepasse());
}

// Sockets and timers need an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestRestDocuments)
#include "test_rest_documents.moc"
