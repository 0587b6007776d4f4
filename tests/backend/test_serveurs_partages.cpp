// Several servers on one PostgreSQL database: servers started together on an empty database all come
// up, transactions through either server serialize as on one, each server's change feed carries the
// commits of both, once each (also across a lost listening connection), accounts, attempt limits and stored
// files are shared, and a server killed during commits loses none of those it acknowledged. The killed server
// is this program run again (TALVO_TEST_SERVEUR_ENFANT: the conninfo it serves, its port printed on its
// standard output).

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "backend/auth/parametres_comptes.h"
#include "backend/serveur_embarque.h"
#include "backend/store/relais_modifications.h"
#include "base_postgres_test.h"
#include "platform/postgres/base_postgres.h"
#include "platform/reference/secteurs_depart.h"

using Json = nlohmann::ordered_json;

class TestServeursPartages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void demarragesSimultanesSurBaseVide();
    void transactionsReparties();
    void comptesEtFichiersPartages();
    void fluxRetabliApresCoupure();
    void arretBrutalPendantLesCommits();

private:
    QTemporaryDir m_dossier;
};

namespace
{

const QByteArray racine = "/v1/projects/partage/databases/(default)/documents";

// A client of one server, on the thread that makes it.
class Client
{
public:
    explicit Client(QUrl url)
        : m_url(std::move(url))
    {
    }

    std::pair<int, Json> envoyer(const QByteArray& methode, const QByteArray& suffixe, const Json& corps = {})
    {
        const auto [code, brut] =
            envoyerBrut(methode, racine + suffixe,
                        corps.is_null() ? QByteArray() : QByteArray::fromStdString(corps.dump()));
        return {code, Json::parse(brut.toStdString(), nullptr, false)};
    }

    // Any path of the server, as the administrator unless another authorization is given.
    std::pair<int, QByteArray> envoyerBrut(const QByteArray& methode,
                                           const QByteArray& chemin,
                                           const QByteArray& corps = {},
                                           const QByteArray& autorisation = "Bearer owner",
                                           const QByteArray& type = "application/json")
    {
        QNetworkRequest r(QUrl::fromEncoded(m_url.toEncoded() + chemin));
        r.setHeader(QNetworkRequest::ContentTypeHeader, type);
        r.setRawHeader("Authorization", autorisation);
        QNetworkReply* reponse = m_reseau.sendCustomRequest(r, methode, corps);
        QEventLoop boucle;
        QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
        boucle.exec();
        const int code = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray brut = reponse->readAll();
        reponse->deleteLater();
        return {code, brut};
    }

    // An accounts call: the error's message (empty on success) and the answer.
    std::pair<QString, Json> comptes(const QByteArray& verbe, const Json& corps)
    {
        const auto [code, brut] =
            envoyerBrut("POST", "/identitytoolkit.googleapis.com/v1/accounts:" + verbe + "?key=cle",
                        QByteArray::fromStdString(corps.dump()), {});
        Json reponse = Json::parse(brut.toStdString(), nullptr, false);
        if (code == 200)
            return {QString(), reponse};
        return {QString::fromStdString(reponse["error"].value("message", std::string("?"))), reponse};
    }

    // One increment of compteurs/c in a transaction, run again while it is aborted; false on any other
    // failure.
    bool incrementer()
    {
        const std::string nom = "projects/partage/databases/(default)/documents/compteurs/c";
        for (int essai = 0; essai < 200; ++essai) {
            const auto [codeDebut, debut] =
                envoyer("POST", ":beginTransaction", Json::parse(R"({"options":{"readWrite":{}}})"));
            if (codeDebut != 200)
                return false;
            const std::string t = debut.value("transaction", std::string());
            const auto [codeLu, lu] = envoyer("GET", "/compteurs/c?transaction=" +
                                                         QUrl::toPercentEncoding(QString::fromStdString(t)));
            qint64 n = 0;
            if (codeLu == 200)
                n = std::stoll(lu["fields"]["n"]["integerValue"].get<std::string>());
            else if (codeLu != 404)
                return false;
            Json ecriture = {
                {"update", {{"name", nom}, {"fields", {{"n", {{"integerValue", std::to_string(n + 1)}}}}}}}};
            const auto [code, reponse] =
                envoyer("POST", ":commit", Json{{"writes", Json::array({ecriture})}, {"transaction", t}});
            if (code == 200)
                return true;
            if (reponse["error"].value("status", std::string()) != "ABORTED")
                return false;
        }
        return false;
    }

private:
    QUrl m_url;
    QNetworkAccessManager m_reseau;
};

} // namespace

namespace
{

ServeurBackend::Options optionsServeur(const QString& dossier, const QString& base)
{
    ServeurBackend::Options o;
    o.dossierDonnees = dossier;
    o.postgres = base;
    o.services.jetonAdministrateur = "owner";
    return o;
}

} // namespace

void TestServeursPartages::initTestCase()
{
    const QString enfant = qEnvironmentVariable("TALVO_TEST_SERVEUR_ENFANT");
    if (!enfant.isEmpty()) {
        ServeurEmbarque serveur(optionsServeur(m_dossier.filePath(QStringLiteral("enfant")), enfant));
        std::printf("port %d\n", int(serveur.port()));
        std::fflush(stdout);
        QEventLoop().exec(); // until killed
    }
    if (qEnvironmentVariable("TALVO_POSTGRES").isEmpty())
        QSKIP(
            "Plusieurs serveurs ne partagent une base que sur PostgreSQL (TALVO_POSTGRES, scripts/pg-temp).");
}

// Two servers started at the same moment on an empty database, three times over: both come up, both
// serve, and the reference lists are seeded once (the generated ids of the sectors would double).
void TestServeursPartages::demarragesSimultanesSurBaseVide()
{
    for (int essai = 0; essai < 3; ++essai) {
        const QString base = basePostgresDeTest(m_dossier.filePath(QStringLiteral("vide-%1").arg(essai)));
        std::vector<std::unique_ptr<ServeurEmbarque>> serveurs;
        for (int i = 0; i < 2; ++i)
            serveurs.push_back(std::make_unique<ServeurEmbarque>(
                optionsServeur(m_dossier.filePath(QStringLiteral("vide-%1-%2").arg(essai).arg(i)), base),
                ServeurEmbarque::Differe{QStringLiteral("partage")}));
        for (const auto& serveur : serveurs) {
            try {
                serveur->demarrage().waitForFinished();
            } catch (const Erreur& e) {
                QFAIL(qPrintable(e.message()));
            }
        }
        for (const auto& serveur : serveurs) {
            Client client(serveur->url());
            const auto [code, lus] = client.envoyer(
                "POST", ":runQuery",
                Json::parse(R"({"structuredQuery":{"from":[{"collectionId":"secteurs_activite"}]}})"));
            QCOMPARE(code, 200);
            qsizetype secteurs = 0;
            for (const Json& r : lus)
                secteurs += r.contains("document") ? 1 : 0;
            QCOMPARE(secteurs, documentsSecteursDepart().size());
        }
    }
}

// Two servers, one listener on each; 8 clients × 100 transactions split over both: the counter ends at
// exactly 800 and each listener sees its 800 writes once.
void TestServeursPartages::transactionsReparties()
{
    const QString base = basePostgresDeTest(m_dossier.filePath(QStringLiteral("commun")));
    std::vector<std::unique_ptr<ServeurEmbarque>> serveurs;
    for (int i = 0; i < 2; ++i)
        serveurs.push_back(std::make_unique<ServeurEmbarque>(
            optionsServeur(m_dossier.filePath(QStringLiteral("serveur-%1").arg(i)), base)));
    auto vus = std::make_shared<std::array<std::atomic<int>, 2>>();
    std::array<int, 2> abonnements{};
    for (int i = 0; i < 2; ++i)
        serveurs[size_t(i)]->executer([&abonnements, vus, i](ServeurBackend& s) {
            abonnements[size_t(i)] = s.magasin().flux().abonner([vus, i](const ValidationPubliee& v) {
                for (const Modification& m : v.modifications)
                    if (m.chemin == QLatin1String("compteurs/c"))
                        ++(*vus)[size_t(i)];
            });
        });

    constexpr int clients = 8;
    constexpr int transactions = 100;
    std::atomic<int> echecs = 0;
    std::vector<std::unique_ptr<QThread>> fils;
    for (int c = 0; c < clients; ++c) {
        const QUrl url = serveurs[size_t(c % 2)]->url();
        fils.emplace_back(QThread::create([url, &echecs] {
            Client client(url);
            for (int t = 0; t < transactions; ++t)
                if (!client.incrementer())
                    ++echecs;
        }));
        fils.back()->start();
    }
    for (const auto& f : fils)
        QVERIFY(f->wait(240000));
    QCOMPARE(echecs.load(), 0);

    Client lecteur(serveurs[1]->url());
    const auto [code, lu] = lecteur.envoyer("GET", "/compteurs/c");
    QCOMPARE(code, 200);
    QCOMPARE(lu["fields"]["n"]["integerValue"].get<std::string>(), std::to_string(clients * transactions));
    QTRY_COMPARE((*vus)[0].load(), clients * transactions);
    QTRY_COMPARE((*vus)[1].load(), clients * transactions);
    for (int i = 0; i < 2; ++i)
        serveurs[size_t(i)]->executer(
            [&abonnements, i](ServeurBackend& s) { s.magasin().flux().desabonner(abonnements[size_t(i)]); });
}

// Two servers on one database and one data folder: an account made through one signs in through the
// other, with tokens either accepts; wrong passwords split over both lock the e-mail at the same count
// as on one server; a file sent through one is downloaded through the other.
void TestServeursPartages::comptesEtFichiersPartages()
{
    const QString base = basePostgresDeTest(m_dossier.filePath(QStringLiteral("comptes")));
    ServeurEmbarque a(optionsServeur(m_dossier.filePath(QStringLiteral("donnees-communes")), base));
    ServeurEmbarque b(optionsServeur(m_dossier.filePath(QStringLiteral("donnees-communes")), base));
    Client clientA(a.url());
    Client clientB(b.url());
    const auto identifiants = [](const std::string& motDePasse) {
        return Json{{"email", "awa@boutique.fr"}, {"password", motDePasse}, {"returnSecureToken", true}};
    };

    const auto [refusInscription, inscription] = clientA.comptes("signUp", identifiants("secret1"));
    QCOMPARE(refusInscription, QString());
    const auto [refusConnexion, connexion] = clientB.comptes("signInWithPassword", identifiants("secret1"));
    QCOMPARE(refusConnexion, QString());
    QVERIFY(connexion["localId"] == inscription["localId"]);
    // The signing key is shared: a token of one server is valid on the other.
    QCOMPARE(clientB.comptes("lookup", {{"idToken", inscription["idToken"]}}).first, QString());

    const LimitesTentatives limites;
    const auto connecter = [&](Client& client, const std::string& motDePasse) {
        return client.comptes("signInWithPassword", identifiants(motDePasse)).first;
    };
    // One failure short of the lock, alternately through each server: the right password still works.
    for (int i = 0; i < limites.echecsParCompte - 1; ++i)
        QCOMPARE(connecter(i % 2 ? clientB : clientA, "mauvais"),
                 QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
    QCOMPARE(connecter(clientB, "secret1"), QString());
    for (int i = 0; i < limites.echecsParCompte; ++i)
        QCOMPARE(connecter(i % 2 ? clientB : clientA, "mauvais"),
                 QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
    QCOMPARE(connecter(clientA, "secret1"), QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"));
    QCOMPARE(connecter(clientB, "secret1"), QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"));

    const QByteArray jeton = "Bearer " + QByteArray::fromStdString(inscription["idToken"].get<std::string>());
    const std::string uid = inscription["localId"];
    const Json boutique = {{"fields",
                            {{"nom_enc", {{"stringValue", "Boutique b1"}}},
                             {"proprietaire_uid", {{"stringValue", uid}}},
                             {"membres_ids", {{"arrayValue", {{"values", {{{"stringValue", uid}}}}}}}}}}};
    QCOMPARE(clientA
                 .envoyerBrut("PATCH", "/v1/projects/talvo-dev/databases/(default)/documents/boutiques/b1",
                              QByteArray::fromStdString(boutique.dump()), jeton)
                 .first,
             200);
    const QByteArray objet = "/v0/b/talvo-dev.appspot.com/o";
    const auto [codeEnvoi, envoi] =
        clientA.envoyerBrut("POST", objet + "?name=boutiques%2Fb1%2Flogo.png", "contenu", jeton, "image/png");
    QCOMPARE(codeEnvoi, 200);
    const std::string jetonTelechargement = Json::parse(envoi.toStdString())["downloadTokens"];
    const auto [codeLu, contenu] = clientB.envoyerBrut("GET",
                                                       objet + "/boutiques%2Fb1%2Flogo.png?alt=media&token=" +
                                                           QByteArray::fromStdString(jetonTelechargement),
                                                       {}, {});
    QCOMPARE(codeLu, 200);
    QCOMPARE(contenu, QByteArray("contenu"));
}

// The listening connections are terminated by PostgreSQL during a stream of writes through the other
// server: the listener gets every write once, those made while it was disconnected too.
void TestServeursPartages::fluxRetabliApresCoupure()
{
    const QString base = basePostgresDeTest(m_dossier.filePath(QStringLiteral("coupure")));
    ServeurEmbarque ecrivain(optionsServeur(m_dossier.filePath(QStringLiteral("ecrivain")), base));
    ServeurEmbarque ecouteur(optionsServeur(m_dossier.filePath(QStringLiteral("ecouteur")), base));
    auto garde = std::make_shared<std::mutex>();
    auto vus = std::make_shared<QHash<QString, int>>();
    int abonnement = 0;
    ecouteur.executer([&](ServeurBackend& s) {
        abonnement = s.magasin().flux().abonner([garde, vus](const ValidationPubliee& v) {
            const std::lock_guard verrou(*garde);
            for (const Modification& m : v.modifications)
                if (m.chemin.startsWith(QLatin1String("flux/")))
                    ++(*vus)[m.chemin];
        });
    });
    const auto total = [&] {
        const std::lock_guard verrou(*garde);
        return vus->size();
    };
    Client client(ecrivain.url());
    const auto ecrire = [&](int debut, int fin) {
        for (int i = debut; i < fin; ++i)
            if (client.envoyer("PATCH", "/flux/d" + QByteArray::number(i), Json{{"fields", Json::object()}})
                    .first != 200)
                return false;
        return true;
    };
    constexpr int ecritures = 300;
    QVERIFY(ecrire(0, 100));
    QTRY_COMPARE_WITH_TIMEOUT(total(), 100, 30000);
    BasePostgres administration(base);
    auto coupure = administration.preparer(
        QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                       "current_database() AND application_name = '%1'")
            .arg(RelaisModifications::nomApplication));
    int coupees = 0;
    while (coupure->etape())
        coupees += int(coupure->entier(0));
    QCOMPARE(coupees, 2); // both servers' listening connections
    QVERIFY(ecrire(100, ecritures));
    QTRY_COMPARE_WITH_TIMEOUT(total(), ecritures, 30000);
    {
        const std::lock_guard verrou(*garde);
        for (auto it = vus->cbegin(); it != vus->cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
    }
    ecouteur.executer([&](ServeurBackend& s) { s.magasin().flux().desabonner(abonnement); });
}

// Two servers, 8 clients writing over both, one commit = one document and an increment of a counter;
// one server killed (SIGKILL) during the commits: every acknowledged document is there, and the counter
// equals the number of documents (no commit half applied, none applied twice).
void TestServeursPartages::arretBrutalPendantLesCommits()
{
    const QString base = basePostgresDeTest(m_dossier.filePath(QStringLiteral("arret")));
    QProcess enfant;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TALVO_TEST_SERVEUR_ENFANT"), base);
    enfant.setProcessEnvironment(env);
    enfant.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A program shared by several tests is told which one to run.
    const QString programme = QCoreApplication::applicationFilePath();
    enfant.start(programme, programme.endsWith(QLatin1String("test_serveurs_partages"))
                                ? QStringList()
                                : QStringList{QStringLiteral("test_serveurs_partages")});
    QByteArray sortie;
    const QRegularExpression annonce(QStringLiteral("(?:^|\\n)port (\\d+)\\n"));
    QTRY_VERIFY_WITH_TIMEOUT(
        annonce.match(QString::fromUtf8(sortie += enfant.readAllStandardOutput())).hasMatch(), 60000);
    const int portEnfant = annonce.match(QString::fromUtf8(sortie)).captured(1).toInt();
    QVERIFY(portEnfant > 0);
    QUrl urlEnfant(QStringLiteral("http://127.0.0.1"));
    urlEnfant.setPort(portEnfant);
    ServeurEmbarque survivant(optionsServeur(m_dossier.filePath(QStringLiteral("survivant")), base));

    constexpr int clients = 8;
    constexpr int commits = 60;
    std::mutex garde;
    QStringList acquittes;
    std::atomic<int> acquittesEnfant = 0;
    std::vector<std::unique_ptr<QThread>> fils;
    for (int c = 0; c < clients; ++c) {
        const bool versEnfant = c % 2 == 0;
        const QUrl url = versEnfant ? urlEnfant : survivant.url();
        fils.emplace_back(QThread::create([=, &garde, &acquittes, &acquittesEnfant] {
            Client client(url);
            const std::string racineNoms = "projects/partage/databases/(default)/documents/";
            for (int i = 0; i < commits; ++i) {
                const std::string id = std::to_string(c) + "-" + std::to_string(i);
                const Json ecritures = Json::array(
                    {{{"update", {{"name", racineNoms + "ecritures/" + id}, {"fields", Json::object()}}}},
                     Json::parse(
                         R"({"transform":{"document":")" + racineNoms +
                         R"(compteurs/total","fieldTransforms":[{"fieldPath":"n","increment":{"integerValue":"1"}}]}})")});
                const auto [code, reponse] = client.envoyer("POST", ":commit", Json{{"writes", ecritures}});
                if (code != 200)
                    return; // the server is gone: this write may or may not be there
                const std::lock_guard verrou(garde);
                acquittes.push_back(QString::fromStdString(id));
                if (versEnfant)
                    ++acquittesEnfant;
            }
        }));
        fils.back()->start();
    }
    QTRY_VERIFY_WITH_TIMEOUT(acquittesEnfant.load() >= 40, 120000);
    ::kill(pid_t(enfant.processId()), SIGKILL);
    for (const auto& f : fils)
        QVERIFY(f->wait(240000));
    QVERIFY(enfant.waitForFinished(30000));
    QVERIFY(acquittesEnfant.load() < clients / 2 * commits); // killed before its clients were done

    Client lecteur(survivant.url());
    const auto [code, lus] = lecteur.envoyer(
        "POST", ":runQuery", Json::parse(R"({"structuredQuery":{"from":[{"collectionId":"ecritures"}]}})"));
    QCOMPARE(code, 200);
    QSet<QString> presents;
    for (const Json& r : lus)
        if (r.contains("document"))
            presents.insert(QString::fromStdString(r["document"]["name"].get<std::string>())
                                .section(QLatin1Char('/'), -1));
    for (const QString& id : acquittes)
        QVERIFY2(presents.contains(id), qPrintable(id));
    const auto [codeTotal, total] = lecteur.envoyer("GET", "/compteurs/total");
    QCOMPARE(codeTotal, 200);
    QCOMPARE(total["fields"]["n"]["integerValue"].get<std::string>(), std::to_string(presents.size()));
}

QTEST_GUILESS_MAIN(TestServeursPartages)
#include "test_serveurs_partages.moc"
