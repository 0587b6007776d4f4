// Benchmark of the document store over HTTP, run by hand:
//   talvo-bench-documents [--documents N] [--repetitions R]
// Fills one collection with N documents (50 000 by default) through :commit, then measures
//  - a query with one equality filter + order by a timestamp descending + limit 50 (:runQuery), for an
//    equality that selects a tenth of the collection and one that selects all of it;
//  - the latency of a commit of one small write.
// Prints the median, the 95th percentile and the maximum of each, in milliseconds.

#include <nlohmann/json.hpp>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "backend/serveur_embarque.h"
#include "platform/values/horodatage.h"

namespace {

using Json = nlohmann::ordered_json;

struct Client {
    QNetworkAccessManager reseau;
    QByteArray racine;

    QByteArray post(const QByteArray& suffixe, const Json& corps, int* code = nullptr)
    {
        QNetworkRequest requete(QUrl::fromEncoded(racine + suffixe));
        requete.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        requete.setRawHeader("Authorization", "Bearer owner");  // the administrator, as with the emulators
        QNetworkReply* reponse = reseau.post(requete, QByteArray::fromStdString(corps.dump()));
        QEventLoop boucle;
        QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
        boucle.exec();
        if (code)
            *code = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray corpsReponse = reponse->readAll();
        reponse->deleteLater();
        return corpsReponse;
    }
};

void afficher(const char* nom, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto rang = [&ms](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    std::printf("%-58s n=%4zu  médiane %8.3f ms  p95 %8.3f ms  max %8.3f ms\n", nom, ms.size(), rang(0.5), rang(0.95), ms.back());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parseur;
    const QCommandLineOption optDocuments(QStringLiteral("documents"), QStringLiteral("Documents dans la collection."),
        QStringLiteral("n"), QStringLiteral("50000"));
    const QCommandLineOption optRepetitions(QStringLiteral("repetitions"), QStringLiteral("Mesures par opération."),
        QStringLiteral("n"), QStringLiteral("50"));
    parseur.addOptions({optDocuments, optRepetitions});
    parseur.addHelpOption();
    parseur.process(app);
    const int nDocuments = parseur.value(optDocuments).toInt();
    const int repetitions = parseur.value(optRepetitions).toInt();

    QTemporaryDir dossier;
    ServeurBackend::Options options;
    options.dossierDonnees = dossier.path();
    options.services.jetonAdministrateur = "owner";
    ServeurEmbarque serveur(options);
    Client client;
    const QByteArray base = "projects/bench/databases/(default)/documents";
    client.racine = serveur.url().toEncoded() + "/v1/" + base;

    QElapsedTimer chrono;
    chrono.start();
    const qint64 debut = Horodatage::depuisRfc3339(QStringLiteral("2025-01-01T00:00:00Z")).microsecondes();
    const int parCommit = 500;
    for (int i = 0; i < nDocuments; i += parCommit) {
        Json writes = Json::array();
        for (int j = i; j < std::min(nDocuments, i + parCommit); ++j) {
            Json champs = Json::object();
            champs["boutiqueId"] = {{"stringValue", "s" + std::to_string(j % 10)}};
            champs["tous"] = {{"stringValue", "oui"}};
            champs["totalCts"] = {{"integerValue", std::to_string(100 + j % 9000)}};
            champs["statut"] = {{"stringValue", j % 3 ? "payee" : "ouverte"}};
            champs["libelle"] = {{"stringValue", "Vente numéro " + std::to_string(j)}};
            champs["date"] = {{"timestampValue",
                Horodatage::depuisMicrosecondes(debut + qint64(j) * 37'000'123).versRfc3339().toStdString()}};
            Json w = Json::object();
            w["update"] = {{"name", base.toStdString() + "/ventes/v" + std::to_string(j)}, {"fields", champs}};
            writes.push_back(w);
        }
        int code = 0;
        const QByteArray reponse = client.post(":commit", Json{{"writes", writes}}, &code);
        if (code != 200) {
            std::fprintf(stderr, "remplissage en échec (HTTP %d)\n", code);
            std::fprintf(stderr, "%s\n", reponse.left(400).constData());
            return 1;
        }
    }
    std::printf("remplissage : %d documents en %.1f s (commits de %d écritures)\n", nDocuments, chrono.elapsed() / 1000.0, parCommit);

    const auto requete = [](const char* champ, const char* valeur) {
        Json q = Json::parse(R"({"from":[{"collectionId":"ventes"}],
            "orderBy":[{"field":{"fieldPath":"date"},"direction":"DESCENDING"}],"limit":50})");
        q["where"] = {{"fieldFilter", {{"field", {{"fieldPath", champ}}}, {"op", "EQUAL"}, {"value", {{"stringValue", valeur}}}}}};
        return Json{{"structuredQuery", q}};
    };
    for (const auto& [nom, corps] : {std::pair{"requête égalité (1/10 de la collection) + tri date desc + 50", requete("boutiqueId", "s3")},
             std::pair{"requête égalité (toute la collection) + tri date desc + 50", requete("tous", "oui")}}) {
        std::vector<double> ms;
        for (int i = 0; i < repetitions; ++i) {
            chrono.restart();
            const QByteArray r = client.post(":runQuery", corps);
            ms.push_back(double(chrono.nsecsElapsed()) / 1e6);
            if (i == 0 && Json::parse(r.constData(), r.constData() + r.size()).size() != 50) {
                std::fprintf(stderr, "réponse inattendue : %s\n", r.left(300).constData());
                return 1;
            }
        }
        afficher(nom, ms);
    }

    std::vector<double> ms;
    for (int i = 0; i < repetitions * 4; ++i) {
        Json w = Json::object();
        w["update"] = {{"name", base.toStdString() + "/compteurs/c" + std::to_string(i % 5)},
            {"fields", {{"n", {{"integerValue", std::to_string(i)}}}}}};
        chrono.restart();
        int code = 0;
        client.post(":commit", Json{{"writes", Json::array({w})}}, &code);
        ms.push_back(double(chrono.nsecsElapsed()) / 1e6);
        if (code != 200)
            return 1;
    }
    afficher("commit d'une petite écriture", ms);
    return 0;
}
