/*
 * Checks how AppelFonctionServeur sends a call and turns each kind of failure into a code, a text
 * and a network flag. Calls go either to a test server with two registered functions or to
 * CaptureRequetes, which returns a chosen status and body. The root URL and the token source are
 * static settings that tests redirect, so init puts both back before each test. Most tests go
 * through echecDe, which hands the thrown error back as a value to compare.
 */
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/rest/configuration_rest.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/services_backend.h"
#include "capture_requetes.h"
#include "tests/backend/client_services.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/proxy_coupure.h"

namespace
{
// Sends a fixed payload and returns the error raised by the call. The payload contains an error
// status name on purpose: it is plain data and must not influence the code that comes back.
ErreurFonctionServeur echecDe(const QString& nom,
                              const QString& avertissement = ErreurFonctionServeur::avertissementStock)
{
    try {
        attendre(AppelFonctionServeur::appeler(nom, Carte{{"statut", Valeur("FAILED_PRECONDITION")}},
                                               avertissement));
    } catch (const ErreurFonctionServeur& e) {
        return e;
    }
    // Reached only when the call succeeds. The made-up code matches no expected one, so an
    // unexpected success fails the comparison in the calling test.
    return ErreurFonctionServeur(QStringLiteral("aucune-erreur"), {}, false, {});
}

// Expected whenever the server gives no message that may be shown to the user.
const QString generique =
    QStringLiteral("Une erreur est survenue. Réessayez, et contactez le support si elle persiste.");
} // namespace

class TestAppelFonction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void appelReussiEtRefus();
    void reponsesRefusees_data();
    void reponsesRefusees();
    void normalisation_data();
    void normalisation();
    void connexionPerdue_data();
    void connexionPerdue();
    void sansLimiteDeTemps();
    void sansUtilisateur();

private:
    std::unique_ptr<ClientServices> m_client;
    SessionTest m_session;
};

void TestAppelFonction::initTestCase()
{
    // Set before the client is built, so that paths resolved through QStandardPaths from then on
    // fall in the test locations.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_appel_fonction"));
    m_client = std::make_unique<ClientServices>();
    m_session = m_client->inscrire(QStringLiteral("fonction@boutique.fr"));
    m_client->surServeur([](ServeurBackend& s) {
        RegistreFonctions& r = s.services().fonctions();
        // Returns twice the number received, so 21 gives 42. A correct result shows that the
        // argument and the answer both made the trip.
        r.enregistrer(QStringLiteral("doubler"), [](ContexteFonction&, const Valeur& donnees) {
            return Valeur(Carte{{"resultat", Valeur(donnees[QStringLiteral("n")].versEntier() * 2)}});
        });
        // The spaces around the message are deliberate: the caller must receive it trimmed.
        r.enregistrer(QStringLiteral("refuser"), [](ContexteFonction&, const Valeur&) -> Valeur {
            throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("  Stock insuffisant. "));
        });
    });
}

void TestAppelFonction::init()
{
    ConfigurationRest::definirRacine(QUrl(m_client->racine()));
    // Copied so that the token source holds its own string and does not refer back to the test
    // object.
    const QString jeton = m_session.jeton;
    ConfigurationRest::definirSourceJeton([jeton]() -> QCoro::Task<QString> { co_return jeton; });
}

void TestAppelFonction::appelReussiEtRefus()
{
    const Carte resultat =
        attendre(AppelFonctionServeur::appeler(QStringLiteral("doubler"), Carte{{"n", Valeur(21)}}));
    QCOMPARE(resultat.valeur("resultat"), Valeur(42));
    const ErreurFonctionServeur refus = echecDe(QStringLiteral("refuser"));
    QCOMPARE(refus.code(), QStringLiteral("failed-precondition"));
    QCOMPARE(refus.texte(), QStringLiteral("Stock insuffisant."));
    // The server did answer, so a refusal does not count as a network failure.
    QVERIFY(!refus.reseau());
}

void TestAppelFonction::reponsesRefusees_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<QString>("codeNormalise");
    QTest::addColumn<QString>("texte");
    // The body takes precedence over the HTTP status: an "error" object makes the call fail even
    // with 200.
    QTest::newRow("200 avec error") << 200
                                    << QByteArray(
                                           R"({"error":{"status":"NOT_FOUND","message":"Vente absente"}})")
                                    << "not-found"
                                    << "Vente absente";
    // A JSON object with neither key leaves only the HTTP status to go by, and 401 becomes
    // "unauthenticated" with its own text.
    QTest::newRow("401 sans error ni result") << 401 << QByteArray("{}") << "unauthenticated"
                                              << "Votre session a expiré. Reconnectez-vous puis réessayez.";
    // Without a JSON body the status is not used, so the same 401 gives "unknown" here.
    QTest::newRow("401 vide") << 401 << QByteArray() << "unknown" << generique;
    QTest::newRow("500 pas JSON") << 500 << QByteArray("<html>panne</html>") << "unknown" << generique;
    // The message of an internal error is replaced by the general text, although the same words
    // are shown when they come with a failed precondition.
    QTest::newRow("erreur interne")
        << 500 << QByteArray(R"({"error":{"status":"INTERNAL","message":"Stock insuffisant."}})")
        << "internal" << generique;
    // A message made only of spaces counts as missing, while the code is kept.
    QTest::newRow("précondition sans message")
        << 400 << QByteArray(R"({"error":{"status":"FAILED_PRECONDITION","message":"  "}})")
        << "failed-precondition" << generique;
    // The server's own "x" is dropped for the connection text. The caller's warning follows it,
    // because the call may have taken effect.
    QTest::newRow("indisponible") << 503 << QByteArray(R"({"error":{"status":"UNAVAILABLE","message":"x"}})")
                                  << "unavailable"
                                  << "Connexion impossible. Vérifiez votre réseau et réessayez." +
                                         ErreurFonctionServeur::avertissementPaiements;
    QTest::newRow("erreur sans statut") << 400 << QByteArray(R"({"error":{}})") << "unknown" << generique;
}

void TestAppelFonction::reponsesRefusees()
{
    QFETCH(int, code);
    QFETCH(QByteArray, corps);
    QFETCH(QString, codeNormalise);
    QFETCH(QString, texte);
    CaptureRequetes capture(code, corps);
    ConfigurationRest::definirRacine(QUrl(capture.racine()));
    const ErreurFonctionServeur e =
        echecDe(QStringLiteral("essai"), ErreurFonctionServeur::avertissementPaiements);
    QCOMPARE(e.code(), codeNormalise);
    QCOMPARE(e.texte(), texte);
    // Exactly one request, even after 503: a failed call is not repeated, since a second one could
    // apply the same effect twice.
    QCOMPARE(capture.requetes().size(), 1);
    QCOMPARE(capture.requetes()[0].ligne, QByteArray("POST /talvo-dev/us-central1/essai HTTP/1.1"));
    // The arguments travel under a "data" key, and the function's name is the last part of the
    // path.
    QCOMPARE(capture.requetes()[0].corps, QByteArray(R"({"data":{"statut":"FAILED_PRECONDITION"}})"));
}

void TestAppelFonction::normalisation_data()
{
    QTest::addColumn<QString>("brut");
    QTest::addColumn<QString>("normalise");
    // A blank code becomes "unknown", so callers do not have to handle an empty one.
    QTest::newRow("vide") << " "
                          << "unknown";
    QTest::newRow("http-401") << "http-401"
                              << "unauthenticated";
    QTest::newRow("http-403") << "http-403"
                              << "permission-denied";
    // Only some HTTP codes have a named equivalent; this one passes through unchanged.
    QTest::newRow("http-500") << "http-500"
                              << "http-500";
    // Covers three changes at once: outer spaces removed, letters lowered and the underscore
    // turned into a hyphen.
    QTest::newRow("majuscules") << " INVALID_ARGUMENT "
                                << "invalid-argument";
}

void TestAppelFonction::normalisation()
{
    QFETCH(QString, brut);
    QFETCH(QString, normalise);
    QCOMPARE(ErreurFonctionServeur::normaliserCode(brut), normalise);
}

void TestAppelFonction::connexionPerdue_data()
{
    QTest::addColumn<QString>("panne");
    QTest::addColumn<bool>("incertain");
    // Refused or unknown host: the request never left, so no uncertain-effect warning.
    QTest::newRow("connexion refusée") << "refusee" << false;
    QTest::newRow("hôte introuvable") << "hote" << false;
    // The answer is lost after the request was sent: it may have been applied.
    QTest::newRow("coupée après l'envoi") << "coupee" << true;
}

void TestAppelFonction::connexionPerdue()
{
    QFETCH(QString, panne);
    QFETCH(bool, incertain);
    CaptureRequetes capture;
    QString racine = capture.racine();
    if (panne == QStringLiteral("refusee")) {
        // Listening reserves a port that is free, and leaving the block destroys the server. The
        // address then points to a port where nobody listens, so the connection is refused.
        QTcpServer ferme;
        QVERIFY(ferme.listen(QHostAddress::LocalHost, 0));
        racine = QStringLiteral("http://127.0.0.1:%1").arg(ferme.serverPort());
    } else if (panne == QStringLiteral("hote")) {
        // The .invalid domain is reserved and never resolves, so the failure happens at name
        // lookup.
        racine = QStringLiteral("http://hote-absent.invalid:8080");
    } else {
        capture.couperSansReponse();
    }
    ConfigurationRest::definirRacine(QUrl(racine));
    const ErreurFonctionServeur echec =
        echecDe(QStringLiteral("essai"), ErreurFonctionServeur::avertissementCreation);
    QCOMPARE(echec.code(), QStringLiteral("unavailable"));
    QVERIFY(echec.reseau());
    const QString message = QStringLiteral("Connexion impossible. Vérifiez votre réseau et réessayez.");
    // The three failures share a code and the network flag; only the warning tells the user
    // whether the action may have been applied.
    QCOMPARE(echec.texte(), incertain ? message + ErreurFonctionServeur::avertissementCreation : message);
}

// A function that answers long after the server's usual response limit still gives its result. The
// HTTP client times its sockets on the wall clock, so the answer is held for a bounded 600 ms against a
// limit lowered to 100 ms.
void TestAppelFonction::sansLimiteDeTemps()
{
    // Lowered before the call starts so that the call runs under the short limit, and removed at
    // the end because settings persist beyond the test.
    QSettings().setValue(QStringLiteral("backend/delai_reponse_ms"), 100);
    ProxyCoupure relais{QUrl(m_client->racine())};
    ConfigurationRest::definirRacine(QUrl(relais.racine()));
    // Armed before the call, otherwise the answer could pass through before the relay knows that
    // it must hold it.
    relais.retenirProchaine("doubler");
    QCoro::Task<Carte> appel =
        AppelFonctionServeur::appeler(QStringLiteral("doubler"), Carte{{"n", Valeur(21)}});
    // The delay is measured from the moment the answer is held, so the time spent reaching the
    // server does not shorten it.
    QTRY_COMPARE(relais.reponsesRetenues(), 1);
    QElapsedTimer retenue;
    retenue.start();
    // Polling keeps the event loop running, so a timeout in the client would get its chance to
    // fire; a plain sleep would block it and prove nothing. 600 ms is six times the lowered limit.
    QTRY_VERIFY(retenue.hasExpired(600));
    // Still pending means that the call has neither failed nor finished while the answer was held.
    QVERIFY(!appel.isReady());
    relais.relacher();
    const Carte resultat = attendre(std::move(appel));
    QSettings().remove(QStringLiteral("backend/delai_reponse_ms"));
    QCOMPARE(resultat.valeur("resultat"), Valeur(42));
}

void TestAppelFonction::sansUtilisateur()
{
    CaptureRequetes capture;
    ConfigurationRest::definirRacine(QUrl(capture.racine()));
    // An empty source stands for a user who is not signed in. The call must fail before anything
    // is sent, which the empty request list confirms.
    ConfigurationRest::definirSourceJeton({});
    const ErreurFonctionServeur sansUtilisateur = echecDe(QStringLiteral("essai"));
    QCOMPARE(sansUtilisateur.code(), QStringLiteral("unknown"));
    QCOMPARE(sansUtilisateur.texte(), generique);
    QVERIFY(capture.requetes().isEmpty());
}

// No widgets are involved, so a QCoreApplication is enough to run the event loop that the sockets
// need.
QTEST_GUILESS_MAIN(TestAppelFonction)
#include "test_appel_fonction.moc"
