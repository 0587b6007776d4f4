// Benchmark of the document store, run by hand on an optimised build:
//   talvo-bench-documents [--documents N] [--repetitions R] [--clients C] [--sans-index-composite]
//                         [--postgres CONNINFO]
// Fills one collection with N documents (50 000 by default) through :commit, and the same rows into a
// plain table indexed on (field, timestamp), in the store's engine: SQLite, or with --postgres the
// PostgreSQL database named (its tables are those of a store: use an empty database). The store declares the
// matching composite indexes (field ascending, timestamp descending) unless --sans-index-composite is given.
// Then measures, each beside its reference taken in the same run:
//  - a query with one equality filter + order by a timestamp descending + limit 50, for an equality
//    that selects a tenth of the collection and one that selects all of it: in the store itself, by the
//    walk the REST answers use (parcourirTextes: each document's path and stored fields text, as
//    :runQuery passes them on), against the same query on the plain table reading id and fields text
//    alike, and over HTTP (:runQuery) against a GET of one document;
//  - the read of the whole collection by the client kit over REST (:runQuery, decoded into values)
//    against the store's own in-process read of the same documents;
//  - reads side by side: C clients (8 by default), each on a thread and a keep-alive connection of its
//    own read in blocking calls (ClientLeger), sending the first query over HTTP at once, against one client
//    alone (queries per second), and one client's query while C - 1 others read against the same client
//    alone; with the processor time per query of the server's main thread and of its I/O threads, and the
//    cores the process kept busy meanwhile;
//  - the latency of a commit of one small write;
//  - the memory of the process (which hosts the server) after the queries.
// Prints the median, the 95th percentile and the maximum of each, in milliseconds.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include "backend/serveur_embarque.h"
#include "backend/store/magasin_documents.h"
#include "platform/cloud/client_documents_rest.h"
#include "platform/cloud/options_cloud.h"
#include "platform/cloud/references_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/cloud/transport_http.h"
#include "platform/postgres/base_postgres.h"
#include "platform/postgres/base_sqlite.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/values/horodatage.h"

namespace
{

using Json = nlohmann::ordered_json;

struct Client {
    QNetworkAccessManager reseau;
    QByteArray racine;

    QByteArray
    envoyer(const QByteArray& methode, const QByteArray& suffixe, const QByteArray& corps, int* code)
    {
        QNetworkRequest requete(QUrl::fromEncoded(racine + suffixe));
        requete.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        requete.setRawHeader("Authorization", "Bearer owner"); // the administrator, as with the emulators
        QNetworkReply* reponse = reseau.sendCustomRequest(requete, methode, corps);
        QEventLoop boucle;
        QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
        boucle.exec();
        if (code)
            *code = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray corpsReponse = reponse->readAll();
        reponse->deleteLater();
        return corpsReponse;
    }
    QByteArray post(const QByteArray& suffixe, const Json& corps, int* code = nullptr)
    {
        return envoyer("POST", suffixe, QByteArray::fromStdString(corps.dump()), code);
    }
    QByteArray get(const QByteArray& suffixe, int* code = nullptr)
    {
        return envoyer("GET", suffixe, {}, code);
    }
};

// The clients of the side-by-side reads: one keep-alive connection each, written and read in blocking
// calls on the client's thread, with neither an event loop nor a network thread of its own, so that the
// clients, in this process beside the server, take little of the cores the server is measured on.
struct ClientLeger {
    QTcpSocket socket;
    QByteArray requete;

    ClientLeger(const QUrl& url, const QByteArray& chemin, const QByteArray& corps)
    {
        requete = "POST " + chemin + " HTTP/1.1\r\nHost: " + url.host().toLatin1() +
                  "\r\nContent-Type: application/json\r\nAuthorization: Bearer owner\r\nContent-Length: " +
                  QByteArray::number(corps.size()) + "\r\n\r\n" + corps;
        socket.connectToHost(url.host(), quint16(url.port()));
        socket.waitForConnected(5000);
    }

    // Sends the request and reads its whole answer (Content-Length or chunked); gives its status.
    int envoyer()
    {
        socket.write(requete);
        socket.waitForBytesWritten(5000);
        QByteArray entetes;
        while (!entetes.endsWith("\r\n\r\n")) {
            if (!socket.bytesAvailable() && !socket.waitForReadyRead(5000))
                return 0;
            entetes += socket.read(1);
        }
        const int statut = entetes.mid(9, 3).toInt();
        const QByteArray minuscules = entetes.toLower();
        const qsizetype longueur = minuscules.indexOf("content-length:");
        if (longueur >= 0) {
            lire(minuscules.mid(longueur + 15, minuscules.indexOf("\r\n", longueur) - longueur - 15)
                     .trimmed()
                     .toLongLong());
            return statut;
        }
        while (true) { // chunked
            const QByteArray taille = ligne();
            const qint64 n = taille.trimmed().toLongLong(nullptr, 16);
            lire(n + 2);
            if (n == 0)
                return statut;
        }
    }

private:
    QByteArray ligne()
    {
        while (!socket.canReadLine())
            if (!socket.waitForReadyRead(5000))
                return {};
        return socket.readLine();
    }
    void lire(qint64 n)
    {
        while (n > 0) {
            if (!socket.bytesAvailable() && !socket.waitForReadyRead(5000))
                return;
            n -= socket.read(n).size();
        }
    }
};

struct Mesure {
    double mediane = 0;
    double p95 = 0;
    double max = 0;
};

Mesure mesurer(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto rang = [&ms](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    return Mesure{rang(0.5), rang(0.95), ms.back()};
}

void afficher(const char* nom, const Mesure& m)
{
    std::printf("  %-44s médiane %9.3f ms  p95 %9.3f ms  max %9.3f ms\n", nom, m.mediane, m.p95, m.max);
}

void comparer(const char* nom, const Mesure& m, const char* nomReference, const Mesure& reference)
{
    afficher(nom, m);
    afficher(nomReference, reference);
    std::printf("  %-44s %.1f×\n", "rapport des médianes", m.mediane / reference.mediane);
}

// Resident and peak memory of this process, in MiB (Linux).
std::pair<double, double> memoire()
{
    QFile f(QStringLiteral("/proc/self/status"));
    double rss = 0;
    double pic = 0;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& ligne : f.readAll().split('\n')) {
            const auto ko = [&ligne] {
                return ligne.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
            };
            if (ligne.startsWith("VmRSS:"))
                rss = ko();
            else if (ligne.startsWith("VmHWM:"))
                pic = ko();
        }
    }
    return {rss, pic};
}

// Processor time of one thread of this process (of the whole process for 0) so far, in ms (Linux).
double processeurFil(qint64 tid)
{
    QFile f(tid ? QStringLiteral("/proc/self/task/%1/stat").arg(tid) : QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> champs = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return (champs.value(11).toDouble() + champs.value(12).toDouble()) * 1000.0 /
           double(sysconf(_SC_CLK_TCK));
}

// Processor time so far of the server's I/O threads (named after FilConnexions' threads), in ms.
double processeurFilsConnexions()
{
    double ms = 0;
    const QDir taches(QStringLiteral("/proc/self/task"));
    for (const QString& tid : taches.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile nom(taches.filePath(tid + QStringLiteral("/comm")));
        if (nom.open(QIODevice::ReadOnly) && nom.readAll().startsWith("talvo-connexion"))
            ms += processeurFil(tid.toLongLong());
    }
    return ms;
}

// Runs travail(k, client) on clients threads at once, each with its client connected to url, sending
// corps to chemin; gives the wall time in ms.
double surFils(int clients,
               const QUrl& url,
               const QByteArray& chemin,
               const QByteArray& corps,
               const std::function<void(int, ClientLeger&)>& travail)
{
    std::vector<std::unique_ptr<QThread>> fils;
    for (int k = 0; k < clients; ++k)
        fils.emplace_back(QThread::create([&, k] {
            ClientLeger client(url, chemin, corps);
            travail(k, client);
        }));
    QElapsedTimer chrono;
    chrono.start();
    for (const auto& f : fils)
        f->start();
    for (const auto& f : fils)
        f->wait();
    return double(chrono.nsecsElapsed()) / 1e6;
}

Json champsVente(int j, qint64 debut)
{
    Json champs = Json::object();
    champs["boutiqueId"] = {{"stringValue", "s" + std::to_string(j % 10)}};
    champs["tous"] = {{"stringValue", "oui"}};
    champs["totalCts"] = {{"integerValue", std::to_string(100 + j % 9000)}};
    champs["statut"] = {{"stringValue", j % 3 ? "payee" : "ouverte"}};
    champs["libelle"] = {{"stringValue", "Vente numéro " + std::to_string(j)}};
    champs["date"] = {
        {"timestampValue",
         Horodatage::depuisMicrosecondes(debut + qint64(j) * 37'000'123).versRfc3339().toStdString()}};
    return champs;
}

RequeteStructuree requeteMagasin(const char* champ, const char* valeur)
{
    RequeteStructuree q;
    q.collectionId = QStringLiteral("ventes");
    Filtre f;
    f.champ = CheminChamp{{QString::fromLatin1(champ)}, QString::fromLatin1(champ)};
    f.operateur = Filtre::Operateur::Egal;
    f.valeur = Valeur(QString::fromLatin1(valeur));
    q.filtre = f;
    q.tris = {Tri{CheminChamp{{QStringLiteral("date")}, QStringLiteral("date")}, true}};
    q.limite = 50;
    return q;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parseur;
    const QCommandLineOption optDocuments(QStringLiteral("documents"),
                                          QStringLiteral("Documents dans la collection."),
                                          QStringLiteral("n"), QStringLiteral("50000"));
    const QCommandLineOption optRepetitions(QStringLiteral("repetitions"),
                                            QStringLiteral("Mesures par opération."), QStringLiteral("n"),
                                            QStringLiteral("50"));
    const QCommandLineOption optSansComposite(
        QStringLiteral("sans-index-composite"),
        QStringLiteral("Sans index composite déclaré : l'index de chaque champ seul."));
    const QCommandLineOption optPostgres(
        QStringLiteral("postgres"), QStringLiteral("Le magasin et la référence dans cette base PostgreSQL."),
        QStringLiteral("conninfo"));
    const QCommandLineOption optClients(QStringLiteral("clients"),
                                        QStringLiteral("Clients des lectures côte à côte."),
                                        QStringLiteral("n"), QStringLiteral("8"));
    parseur.addOptions({optDocuments, optRepetitions, optClients, optSansComposite, optPostgres});
    parseur.addHelpOption();
    parseur.process(app);
    const int nDocuments = parseur.value(optDocuments).toInt();
    const int repetitions = parseur.value(optRepetitions).toInt();
    const int nClients = std::max(2, parseur.value(optClients).toInt());

    QTemporaryDir dossier;
    ServeurBackend::Options options;
    options.dossierDonnees = dossier.filePath(QStringLiteral("serveur"));
    options.services.jetonAdministrateur = "owner";
    options.postgres = parseur.value(optPostgres);
    if (!parseur.isSet(optSansComposite)) {
        options.indexComposites = QList<IndexComposite>();
        for (const char* champ : {"boutiqueId", "tous"})
            options.indexComposites->push_back(
                IndexComposite{QStringLiteral("ventes"),
                               false,
                               {{{QString::fromLatin1(champ)}, false}, {{QStringLiteral("date")}, true}}});
    }
    ServeurEmbarque serveur(options);
    Client client;
    const QByteArray base = "projects/bench/databases/(default)/documents";
    client.racine = serveur.url().toEncoded() + "/v1/" + base;

    // The reference: the same rows in a plain table with an index on (field, timestamp).
    ConnexionSqlite::Options o;
    o.journalWal = true;
    o.synchroneNormal = true;
    const std::unique_ptr<BaseSql> baseReference =
        options.postgres.isEmpty()
            ? std::unique_ptr<BaseSql>(std::make_unique<BaseSqlite>(
                  std::make_unique<ConnexionSqlite>(dossier.filePath(QStringLiteral("reference.sqlite")), o)))
            : std::make_unique<BasePostgres>(options.postgres);
    BaseSql& reference = *baseReference;
    const QString nomReference = options.postgres.isEmpty()
                                     ? QStringLiteral("table SQLite indexée (champ, date)")
                                     : QStringLiteral("table PostgreSQL indexée (champ, date)");
    reference.executerScript(QStringLiteral("DROP TABLE IF EXISTS ventes;"
                                            "CREATE TABLE ventes (id TEXT PRIMARY KEY, boutique TEXT NOT "
                                            "NULL, tous TEXT NOT NULL, date_us INTEGER NOT NULL,"
                                            "  champs TEXT NOT NULL);"
                                            "CREATE INDEX ventes_boutique ON ventes (boutique, date_us);"
                                            "CREATE INDEX ventes_tous ON ventes (tous, date_us);"));

    QElapsedTimer chrono;
    chrono.start();
    const qint64 debut = Horodatage::depuisRfc3339(QStringLiteral("2025-01-01T00:00:00Z")).microsecondes();
    const int parCommit = 500;
    for (int i = 0; i < nDocuments; i += parCommit) {
        Json writes = Json::array();
        TransactionSql tx(reference);
        RequeteSql& inserer =
            reference.requeteEnCache(QStringLiteral("INSERT INTO ventes VALUES (?, ?, ?, ?, ?)"));
        for (int j = i; j < std::min(nDocuments, i + parCommit); ++j) {
            const Json champs = champsVente(j, debut);
            Json w = Json::object();
            w["update"] = {{"name", base.toStdString() + "/ventes/v" + std::to_string(j)},
                           {"fields", champs}};
            writes.push_back(w);
            inserer.lierTout(QStringLiteral("v%1").arg(j), QStringLiteral("s%1").arg(j % 10),
                             QStringLiteral("oui"), debut + qint64(j) * 37'000'123,
                             QString::fromStdString(champs.dump()));
            inserer.executer();
        }
        tx.valider();
        int code = 0;
        const QByteArray reponse = client.post(":commit", Json{{"writes", writes}}, &code);
        if (code != 200) {
            std::fprintf(stderr, "remplissage en échec (HTTP %d)\n%s\n", code, reponse.left(400).constData());
            return 1;
        }
    }
    const auto [rssRempli, picRempli] = memoire();
    std::printf("%d documents, remplis en %.1f s (commits de %d écritures) ; mémoire du processus %.0f Mio "
                "(pic %.0f Mio)\n",
                nDocuments, chrono.elapsed() / 1000.0, parCommit, rssRempli, picRempli);

    const auto requeteHttp = [](const char* champ, const char* valeur) {
        Json q = Json::parse(R"({"from":[{"collectionId":"ventes"}],
            "orderBy":[{"field":{"fieldPath":"date"},"direction":"DESCENDING"}],"limit":50})");
        q["where"] = {
            {"fieldFilter",
             {{"field", {{"fieldPath", champ}}}, {"op", "EQUAL"}, {"value", {{"stringValue", valeur}}}}}};
        return Json{{"structuredQuery", q}};
    };
    struct Cas {
        const char* nom;
        const char* champ;
        const char* valeur;
        const char* colonne;
    };
    bool premiere = true;
    for (const Cas& cas :
         {Cas{"égalité (1/10 de la collection) + tri date desc + 50", "boutiqueId", "s3", "boutique"},
          Cas{"égalité (toute la collection) + tri date desc + 50", "tous", "oui", "tous"}}) {
        std::printf("requête %s\n", cas.nom);
        const Json corps = requeteHttp(cas.champ, cas.valeur);
        if (premiere) {
            chrono.restart();
            client.post(":runQuery", corps);
            std::printf("  %-44s %9.3f ms\n", "première requête (HTTP, à froid)",
                        double(chrono.nsecsElapsed()) / 1e6);
            premiere = false;
        }

        const RequeteStructuree q = requeteMagasin(cas.champ, cas.valeur);
        std::vector<double> magasin;
        qsizetype trouves = 0;
        for (int i = 0; i < repetitions; ++i) {
            serveur.executer([&](ServeurBackend& s) {
                QElapsedTimer c;
                c.start();
                trouves = 0;
                s.magasin().parcourirTextes(QStringLiteral("bench"), q, [&](const DocumentTexte& d, qint64) {
                    trouves += d.chemin.isEmpty() || d.champs.isEmpty() ? 0 : 1;
                });
                magasin.push_back(double(c.nsecsElapsed()) / 1e6);
            });
        }
        std::vector<double> sqlite;
        RequeteSql& r = reference.requeteEnCache(
            QStringLiteral("SELECT id, champs FROM ventes WHERE %1 = ? ORDER BY date_us DESC LIMIT 50")
                .arg(QLatin1String(cas.colonne)));
        qsizetype lignes = 0;
        for (int i = 0; i < repetitions; ++i) {
            chrono.restart();
            r.lierTout(QString::fromLatin1(cas.valeur));
            lignes = 0;
            while (r.etape()) {
                const QString id = r.texte(0);
                const QByteArrayView champs = r.vueTexteUtf8(1);
                lignes += id.isEmpty() || champs.isEmpty() ? 0 : 1;
            }
            sqlite.push_back(double(chrono.nsecsElapsed()) / 1e6);
        }
        if (trouves != 50 || lignes != 50) {
            std::fprintf(stderr, "réponse inattendue : %lld documents, %lld lignes\n", qint64(trouves),
                         qint64(lignes));
            return 1;
        }
        comparer("magasin (dans le processus)", mesurer(magasin), nomReference.toUtf8().constData(),
                 mesurer(sqlite));

        std::vector<double> http;
        std::vector<double> get;
        for (int i = 0; i < repetitions; ++i) {
            chrono.restart();
            const QByteArray reponse = client.post(":runQuery", corps);
            http.push_back(double(chrono.nsecsElapsed()) / 1e6);
            if (i == 0 &&
                Json::parse(reponse.constData(), reponse.constData() + reponse.size()).size() != 50) {
                std::fprintf(stderr, "réponse inattendue : %s\n", reponse.left(300).constData());
                return 1;
            }
            int code = 0;
            chrono.restart();
            client.get("/ventes/v" + QByteArray::number(i * 7919 % nDocuments), &code);
            get.push_back(double(chrono.nsecsElapsed()) / 1e6);
            if (code != 200)
                return 1;
        }
        comparer(":runQuery (HTTP, bout en bout)", mesurer(http), "GET d'un document (HTTP)", mesurer(get));
    }
    // The whole collection: the client kit's read over REST beside the store's own read.
    std::printf("lecture de toute la collection (%d documents)\n", nDocuments);
    OptionsCloud optionsCloud;
    optionsCloud.urlBackend = serveur.url();
    optionsCloud.projet = QStringLiteral("bench");
    TransportHttp transport(600000);
    ClientDocumentsRest kit(optionsCloud, transport,
                            [](bool) -> QCoro::Task<QString> { co_return QStringLiteral("owner"); });
    const int lectures = std::max(3, repetitions / 10);
    RequeteStructuree tout;
    tout.collectionId = QStringLiteral("ventes");
    std::vector<double> magasinTout;
    for (int i = 0; i < lectures; ++i)
        serveur.executer([&](ServeurBackend& s) {
            QElapsedTimer c;
            c.start();
            if (s.magasin().executer(QStringLiteral("bench"), tout).documents.size() != nDocuments)
                std::fprintf(stderr, "lecture incomplète dans le magasin\n");
            magasinTout.push_back(double(c.nsecsElapsed()) / 1e6);
        });
    std::vector<double> restTout;
    for (int i = 0; i < lectures; ++i) {
        chrono.restart();
        QCoro::Task<std::vector<DocumentDistant>> lecture =
            kit.executer(RequeteCloud(RefCollection(QStringLiteral("ventes"))));
        const std::vector<DocumentDistant> lus = QCoro::waitFor(std::move(lecture));
        restTout.push_back(double(chrono.nsecsElapsed()) / 1e6);
        if (lus.size() != size_t(nDocuments)) {
            std::fprintf(stderr, "lecture REST incomplète : %zu documents\n", lus.size());
            return 1;
        }
    }
    comparer("client REST (:runQuery, décodé)", mesurer(restTout), "magasin (dans le processus)",
             mesurer(magasinTout));

    // Side by side: the first query from several clients at once, beside one client alone.
    {
        std::printf("lectures côte à côte (%d clients, %d cœurs vus par le processus)\n", nClients,
                    QThread::idealThreadCount());
        const QByteArray corps = QByteArray::fromStdString(requeteHttp("boutiqueId", "s3").dump());
        const int parClient = repetitions * 40;
        std::atomic<int> echecs = 0;
        const QUrl url = serveur.url();
        const QByteArray chemin = "/v1/" + base + ":runQuery";
        const auto interroger = [&](ClientLeger& c, std::vector<double>* ms) {
            QElapsedTimer t;
            t.start();
            const int code = c.envoyer();
            if (ms)
                ms->push_back(double(t.nsecsElapsed()) / 1e6);
            if (code != 200)
                ++echecs;
        };
        std::vector<double> seul;
        const double processusAvantSeul = processeurFil(0);
        const double dureeSeul = surFils(1, url, chemin, corps, [&](int, ClientLeger& c) {
            for (int i = 0; i < parClient; ++i)
                interroger(c, &seul);
        });
        const double coeursSeul = (processeurFil(0) - processusAvantSeul) / dureeSeul;
        qint64 filServeur = 0;
        serveur.executer([&](ServeurBackend&) { filServeur = syscall(SYS_gettid); });
        const double processeurAvant = processeurFil(filServeur);
        const double connexionsAvant = processeurFilsConnexions();
        const double processusAvant = processeurFil(0);
        const double dureeEnsemble = surFils(nClients, url, chemin, corps, [&](int, ClientLeger& c) {
            for (int i = 0; i < parClient; ++i)
                interroger(c, nullptr);
        });
        const double processeurServeur = processeurFil(filServeur) - processeurAvant;
        const double processeurConnexions = processeurFilsConnexions() - connexionsAvant;
        const double coeursOccupes = (processeurFil(0) - processusAvant) / dureeEnsemble;
        std::atomic<bool> mesure = false;
        std::vector<double> parmiDAutres;
        surFils(nClients, url, chemin, corps, [&](int k, ClientLeger& c) {
            if (k > 0) {
                while (!mesure)
                    interroger(c, nullptr);
                return;
            }
            for (int i = 0; i < parClient; ++i)
                interroger(c, &parmiDAutres);
            mesure = true;
        });
        if (echecs > 0) {
            std::fprintf(stderr, "%d requêtes en échec\n", echecs.load());
            return 1;
        }
        const double debitSeul = parClient / (dureeSeul / 1000.0);
        const double debitEnsemble = nClients * parClient / (dureeEnsemble / 1000.0);
        std::printf("  %-44s %9.0f requêtes/s\n", "1 client", debitSeul);
        std::printf("  %-44s %9.0f requêtes/s\n", (std::to_string(nClients) + " clients ensemble").c_str(),
                    debitEnsemble);
        std::printf("  %-44s %.1f×\n", "rapport des débits", debitEnsemble / debitSeul);
        std::printf("  %-44s %9.3f ms\n", "processeur du fil du serveur par requête",
                    processeurServeur / (nClients * parClient));
        std::printf("  %-44s %9.3f ms\n", "processeur des fils de connexions par requête",
                    processeurConnexions / (nClients * parClient));
        // Below the clients' count when the machine is busy elsewhere: the rate then says little.
        std::printf("  %-44s %9.1f (1 client : %.1f)\n", "cœurs occupés par le processus, clients compris",
                    coeursOccupes, coeursSeul);
        const Mesure mSeul = mesurer(seul);
        const Mesure mParmi = mesurer(parmiDAutres);
        comparer((":runQuery parmi " + std::to_string(nClients - 1) + " autres").c_str(), mParmi,
                 ":runQuery seul", mSeul);
        std::printf("  %-44s %.1f×\n", "rapport des p95", mParmi.p95 / mSeul.p95);
    }

    const auto [rss, pic] = memoire();
    std::printf("mémoire du processus (serveur compris) après les requêtes : %.0f Mio (pic %.0f Mio)\n", rss,
                pic);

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
    afficher("commit d'une petite écriture", mesurer(ms));
    return 0;
}
