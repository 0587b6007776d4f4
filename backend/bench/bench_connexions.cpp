// Benchmark of sign-ins beside queries, run by hand:
//   talvo-bench-connexions [--clients N] [--fils F] [--requetes R]
// One client runs a small :runQuery R times in a row, first alone (the reference), then while N
// clients sign in over and over with the server's real argon2 limits (F hashes at once, the
// server's setting by default). Prints the median, the 95th
// percentile and the maximum of the queries' latency in both runs, their ratio, and the sign-ins'.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>

#include "backend/serveur_embarque.h"

namespace
{

using Json = nlohmann::ordered_json;

// Latencies in milliseconds, in the order the answers arrive. Several Boucle objects may append to
// the same Mesures without a lock, since their handlers all run on the thread that processes the
// events.
struct Mesures {
    std::vector<double> ms;

    // Sorts a copy, so ms keeps its arrival order, then takes the value at index q * n rounded
    // down. With 8 values, 0.5 gives index 4 and 0.95 gives 7.6, so index 7. The min keeps q = 1
    // on the last value. ms must hold at least one value.
    double rang(double q) const
    {
        std::vector<double> tri = ms;
        std::sort(tri.begin(), tri.end());
        return tri[std::min(tri.size() - 1, size_t(q * double(tri.size())))];
    }
    void afficher(const char* nom) const
    {
        std::printf("%-44s n=%4zu  médiane %8.3f ms  p95 %8.3f ms  max %8.3f ms\n", nom, ms.size(), rang(0.5),
                    rang(0.95), *std::max_element(ms.begin(), ms.end()));
    }
};

QNetworkRequest requeteJson(const QByteArray& url)
{
    QNetworkRequest requete(QUrl::fromEncoded(url));
    requete.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    requete.setRawHeader("Authorization", "Bearer owner"); // the administrator, as with the emulators
    return requete;
}

// Sends the same POST again as soon as the previous one is answered, until arreter() or until the
// measures hold `limite` answers (0: no limit).
class Boucle
{
public:
    // The network manager and the measures are kept by reference and must outlive the loop. The
    // limit is compared with the size of `mesures`, so loops sharing one Mesures would also share
    // the count.
    Boucle(QNetworkAccessManager& reseau,
           QNetworkRequest requete,
           QByteArray corps,
           Mesures& mesures,
           size_t limite = 0)
        : m_reseau(reseau)
        , m_requete(std::move(requete))
        , m_corps(std::move(corps))
        , m_mesures(mesures)
        , m_limite(limite)
    {
    }
    void demarrer()
    {
        // Restarted for each request, which is enough because a loop has only one request in
        // flight.
        m_chrono.start();
        QNetworkReply* reponse = m_reseau.post(m_requete, m_corps);
        // The handler captures this, so the loop must stay alive and at the same address until
        // attendreFin() has returned.
        QObject::connect(reponse, &QNetworkReply::finished, reponse, [this, reponse] {
            // A refused or failed request is reported on stderr, but its time still enters the
            // measures and the loop goes on.
            if (reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                std::fprintf(stderr, "échec : %s\n", reponse->readAll().left(300).constData());
            m_mesures.ms.push_back(double(m_chrono.nsecsElapsed()) / 1e6);
            reponse->deleteLater();
            if (m_arret || (m_limite && m_mesures.ms.size() >= m_limite))
                m_fini = true;
            else
                demarrer();
        });
    }
    // Only raises a flag: the request in flight is still answered and measured, and its handler
    // then ends the loop instead of sending again.
    void arreter() { m_arret = true; }
    // Waits for the answer in flight after arreter(), or for the limit.
    void attendreFin()
    {
        // Processing events here also runs the handlers of the other loops on this thread, so
        // sign-ins go on while the queries are awaited.
        while (!m_fini)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    QNetworkAccessManager& m_reseau;
    QNetworkRequest m_requete;
    QByteArray m_corps;
    Mesures& m_mesures;
    size_t m_limite;
    QElapsedTimer m_chrono;
    bool m_arret = false;
    bool m_fini = false;
};

// R queries in a row, each sent when the previous one is answered.
Mesures
mesurerRequetes(QNetworkAccessManager& reseau, const QByteArray& url, const QByteArray& corps, int requetes)
{
    // `requetes` must be above 0: Boucle takes 0 as no limit, and the wait would not end.
    Mesures mesures;
    Boucle requete(reseau, requeteJson(url), corps, mesures, size_t(requetes));
    requete.demarrer();
    requete.attendreFin();
    return mesures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parseur;
    const QCommandLineOption optClients(QStringLiteral("clients"),
                                        QStringLiteral("Clients qui se connectent."), QStringLiteral("n"),
                                        QStringLiteral("8"));
    const QCommandLineOption optFils(QStringLiteral("fils"),
                                     QStringLiteral("Hachages calculés à la fois par le serveur."),
                                     QStringLiteral("n"), QString::number(ParametresComptes{}.filsHachage));
    const QCommandLineOption optRequetes(QStringLiteral("requetes"),
                                         QStringLiteral("Requêtes mesurées par passe."), QStringLiteral("n"),
                                         QStringLiteral("200"));
    parseur.addOptions({optClients, optFils, optRequetes});
    parseur.addHelpOption();
    parseur.process(app);
    const int clients = parseur.value(optClients).toInt();
    const int requetes = parseur.value(optRequetes).toInt();

    // Declared before the server, so the folder is removed only after the server is destroyed.
    QTemporaryDir dossier;
    ServeurBackend::Options options;
    options.dossierDonnees = dossier.path();
    // Must match the Bearer value that requeteJson sends.
    options.services.jetonAdministrateur = "owner";
    options.services.comptes.filsHachage = parseur.value(optFils).toInt();
    ServeurEmbarque serveur(options);
    const QByteArray racine = serveur.url().toEncoded();
    const QByteArray documents = racine + "/v1/projects/bench/databases/(default)/documents";
    const QByteArray comptes = racine + "/identitytoolkit.googleapis.com/v1/accounts:";

    QNetworkAccessManager reseau;
    // Blocks in a local event loop until the answer and returns its HTTP status. Without one, as
    // when the connection fails, the result is 0, which the callers treat as a failure.
    const auto envoyer = [&reseau](const QByteArray& url, const Json& corps) {
        QNetworkReply* reponse = reseau.post(requeteJson(url), QByteArray::fromStdString(corps.dump()));
        QEventLoop boucle;
        QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
        boucle.exec();
        const int code = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reponse->deleteLater();
        return code;
    };
    // 200 articles spread over r0 to r3 by i % 4, so 50 of them match the measured query on r1,
    // which returns 20 because of its limit.
    Json writes = Json::array();
    for (int i = 0; i < 200; ++i)
        writes.push_back(
            {{"update",
              {{"name", "projects/bench/databases/(default)/documents/articles/a" + std::to_string(i)},
               {"fields", {{"rayon", {{"stringValue", "r" + std::to_string(i % 4)}}}}}}}});
    if (envoyer(documents + ":commit", Json{{"writes", writes}}) != 200)
        return 1;
    // The sign-in loops reuse these e-mails and this password, so both places must change
    // together.
    for (int i = 0; i < clients; ++i)
        if (envoyer(comptes + "signUp",
                    {{"email", "caisse" + std::to_string(i) + "@bench.fr"}, {"password", "secret1"}}) != 200)
            return 1;

    const Json requete = {{"structuredQuery", Json::parse(R"({"from":[{"collectionId":"articles"}],
        "where":{"fieldFilter":{"field":{"fieldPath":"rayon"},"op":"EQUAL","value":{"stringValue":"r1"}}},"limit":20})")}};
    const QByteArray corpsRequete = QByteArray::fromStdString(requete.dump());

    // The reference must be complete before any sign-in loop starts, or it would include their
    // load.
    const Mesures seules = mesurerRequetes(reseau, documents + ":runQuery", corpsRequete, requetes);

    Mesures connexions;
    // One manager per client, because a QNetworkAccessManager opens only a few connections at once
    // to the same host: with a shared one, requests would queue on the client side and distort the
    // latencies. Declared before boucles, so the managers are destroyed after the loops that refer
    // to them.
    std::vector<std::unique_ptr<QNetworkAccessManager>> reseaux;
    std::vector<std::unique_ptr<Boucle>> boucles;
    for (int i = 0; i < clients; ++i) {
        reseaux.push_back(std::make_unique<QNetworkAccessManager>());
        const Json corps = {{"email", "caisse" + std::to_string(i) + "@bench.fr"}, {"password", "secret1"}};
        boucles.push_back(std::make_unique<Boucle>(*reseaux.back(),
                                                   requeteJson(comptes + "signInWithPassword"),
                                                   QByteArray::fromStdString(corps.dump()), connexions));
        boucles.back()->demarrer();
    }
    const Mesures chargees = mesurerRequetes(reseau, documents + ":runQuery", corpsRequete, requetes);
    // All loops are stopped before any is awaited; otherwise those not yet stopped would keep
    // sending during the first wait.
    for (const auto& b : boucles)
        b->arreter();
    for (const auto& b : boucles)
        b->attendreFin();

    seules.afficher("requête seule (référence)");
    chargees.afficher("requête pendant les connexions");
    connexions.afficher("connexion (signInWithPassword)");
    // Above 1, the sign-ins slow the queries: 6 ms under load against 4 ms alone prints 1.50.
    std::printf("rapport p95 chargée / seule : %.2f\n", chargees.rang(0.95) / seules.rang(0.95));
    return 0;
}
