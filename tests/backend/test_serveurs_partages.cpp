// Several servers on one PostgreSQL database: transactions through either server serialize as on one,
// and each server's change feed carries the commits of both, once each.

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "backend/serveur_embarque.h"
#include "base_postgres_test.h"

using Json = nlohmann::ordered_json;

class TestServeursPartages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void transactionsReparties();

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
        QNetworkRequest r(QUrl::fromEncoded(m_url.toEncoded() + racine + suffixe));
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        r.setRawHeader("Authorization", "Bearer owner");
        QNetworkReply* reponse = m_reseau.sendCustomRequest(
            r, methode, corps.is_null() ? QByteArray() : QByteArray::fromStdString(corps.dump()));
        QEventLoop boucle;
        QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
        boucle.exec();
        const int code = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray brut = reponse->readAll();
        reponse->deleteLater();
        return {code, Json::parse(brut.toStdString(), nullptr, false)};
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

void TestServeursPartages::initTestCase()
{
    if (qEnvironmentVariable("TALVO_POSTGRES").isEmpty())
        QSKIP(
            "Plusieurs serveurs ne partagent une base que sur PostgreSQL (TALVO_POSTGRES, scripts/pg-temp).");
}

// Two servers, one listener on each; 8 clients × 100 transactions split over both: the counter ends at
// exactly 800 and each listener sees its 800 writes once.
void TestServeursPartages::transactionsReparties()
{
    const QString base = basePostgresDeTest(m_dossier.filePath(QStringLiteral("commun")));
    std::vector<std::unique_ptr<ServeurEmbarque>> serveurs;
    for (int i = 0; i < 2; ++i) {
        ServeurBackend::Options o;
        o.dossierDonnees = m_dossier.filePath(QStringLiteral("serveur-%1").arg(i));
        o.postgres = base;
        o.services.jetonAdministrateur = "owner";
        serveurs.push_back(std::make_unique<ServeurEmbarque>(o));
    }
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

QTEST_GUILESS_MAIN(TestServeursPartages)
#include "test_serveurs_partages.moc"
