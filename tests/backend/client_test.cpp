/*
 * Runs an embedded backend and sends it document requests with an administrator token. All the
 * clients of a process share one data folder, so tests keep their documents apart by project:
 * nouveauProjet() sets the project that requete() and nom() then put in every path, and must come
 * before them. commit() and runQuery() wrap their argument in a JSON body and pass it to post(),
 * while commitsSimultanes() starts several commits before waiting for any of them.
 */
#include "client_test.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTest>

#include "backend/serveur_embarque.h"
#include "base_postgres_test.h"
#include "platform/postgres/base_postgres.h"
#include "platform/postgres/base_sqlite.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "tests/support/messages_fils.h"

namespace
{
// Created on first use and removed when the process ends, so the constructor and baseDocuments()
// compute the same path.
QTemporaryDir& dossier()
{
    static QTemporaryDir d;
    return d;
}
} // namespace

QString ReponseTest::statut() const
{
    // An error comes either as an object or, for calls that answer with an array such as runQuery,
    // inside the first element. A missing status gives an empty string.
    if (json.is_object() && json.contains("error"))
        return QString::fromStdString(json["error"].value("status", std::string()));
    if (json.is_array() && !json.empty() && json[0].is_object() && json[0].contains("error"))
        return QString::fromStdString(json[0]["error"].value("status", std::string()));
    return {};
}

ClientTest::ClientTest()
{
    ServeurBackend::Options o;
    o.dossierDonnees = dossier().filePath(QStringLiteral("donnees"));
    o.postgres = basePostgresDeTest(o.dossierDonnees);
    // Must stay equal to the bearer token that requete() sends.
    o.services.jetonAdministrateur = "owner";
    m_serveur = std::make_unique<ServeurEmbarque>(o);
}

ClientTest::~ClientTest() = default;

// Opens a second connection to the store the server uses, to look at it without going through
// HTTP. The choice between PostgreSQL and SQLite follows the same test as the server's options, or
// the two would look at different databases.
std::unique_ptr<BaseSql> ClientTest::baseDocuments() const
{
    const QString donnees = dossier().filePath(QStringLiteral("donnees"));
    const QString postgres = basePostgresDeTest(donnees);
    if (!postgres.isEmpty())
        return std::make_unique<BasePostgres>(postgres);
    return std::make_unique<BaseSqlite>(
        std::make_unique<ConnexionSqlite>(ServeurBackend::fichierDocuments(donnees)));
}

QString ClientTest::nouveauProjet(const QString& indice)
{
    // The counter makes each name new even for a repeated indice: "deux mots" with the counter at
    // 3 gives demo-3-deux-mots, its space replaced to suit a URL.
    QString p = QStringLiteral("demo-%1-%2").arg(++m_compteur).arg(indice);
    p.replace(QLatin1Char(' '), QLatin1Char('-'));
    m_projet = p;
    return p;
}

QNetworkReply*
ClientTest::requete(const QByteArray& methode, const QByteArray& suffixe, const QByteArray& corps)
{
    // The suffix is appended as it is, so it brings its own leading "/" or ":" and must already be
    // encoded.
    const QByteArray adresse = m_serveur->url().toEncoded() + "/v1/projects/" + m_projet.toUtf8() +
                               "/databases/(default)/documents" + suffixe;
    QNetworkRequest requete(QUrl::fromEncoded(adresse));
    requete.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    requete.setRawHeader("Authorization", "Bearer owner");
    return m_reseau.sendCustomRequest(requete, methode, corps);
}

ReponseTest ClientTest::envoyer(const QByteArray& methode, const QByteArray& suffixe, const QByteArray& corps)
{
    QNetworkReply* reponse = requete(methode, suffixe, corps);
    QEventLoop boucle;
    QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
    boucle.exec();
    return lireReponse(reponse);
}

QList<ReponseTest> ClientTest::commitsSimultanes(const QList<Json>& writes)
{
    QList<QNetworkReply*> reponses;
    // Each element of writes is the whole array of writes of one commit, not a single write.
    for (const Json& w : writes) {
        Json corps = Json::object();
        corps["writes"] = w;
        reponses.append(requete("POST", ":commit", QByteArray::fromStdString(corps.dump())));
    }
    QEventLoop boucle;
    qsizetype restantes = reponses.size();
    // Replies finish only while the event loop runs, so connecting after all the requests have
    // been sent loses none. restantes is touched on this thread alone.
    for (QNetworkReply* r : reponses)
        QObject::connect(r, &QNetworkReply::finished, &boucle, [&] {
            if (--restantes == 0)
                boucle.quit();
        });
    // Without any commit nothing would end the loop.
    if (restantes > 0)
        boucle.exec();
    QList<ReponseTest> resultats;
    for (QNetworkReply* r : reponses)
        resultats.append(lireReponse(r));
    return resultats;
}

ReponseTest ClientTest::lireReponse(QNetworkReply* reponse)
{
    // What the server logged while it answered belongs to the running test function.
    talvo::tests::livrerMessagesDesFils();
    ReponseTest r;
    r.code = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.brut = reponse->readAll();
    r.entetes = reponse->rawHeaderPairs();
    // Parsed without exceptions: an invalid body gives a discarded value, for which statut() and
    // ids() return an empty string.
    r.json = Json::parse(r.brut.constData(), r.brut.constData() + r.brut.size(), nullptr, false);
    reponse->deleteLater();
    return r;
}

ReponseTest ClientTest::commit(const Json& writes, const QString& transaction)
{
    Json corps = Json::object();
    corps["writes"] = writes;
    // The field is left out when there is no transaction, so the commit stands on its own.
    if (!transaction.isEmpty())
        corps["transaction"] = transaction.toStdString();
    return post(":commit", corps);
}

ReponseTest ClientTest::runQuery(const Json& structuredQuery, const QByteArray& parent)
{
    Json corps = Json::object();
    corps["structuredQuery"] = structuredQuery;
    // An empty parent gives ":runQuery" on the root, and "boutiques/b1" gives
    // "/boutiques/b1:runQuery".
    return post((parent.isEmpty() ? QByteArray() : "/" + parent) + ":runQuery", corps);
}

std::string ClientTest::nom(const QString& chemin) const
{
    return QString(QStringLiteral("projects/") + m_projet +
                   QStringLiteral("/databases/(default)/documents/") + chemin)
        .toStdString();
}

// Builds one update without mask or precondition: the fields given become the whole document,
// whether or not it existed.
Json ClientTest::ecriture(const QString& chemin, const Json& champs) const
{
    Json w = Json::object();
    w["update"] = Json::object();
    w["update"]["name"] = nom(chemin);
    w["update"]["fields"] = champs;
    return w;
}

// Joins the last path segments in the order of the answer: names ending in /v2 and /v1 give
// "v2,v1". Elements without a document are skipped, so a query that finds nothing gives an empty
// string.
QString ClientTest::ids(const ReponseTest& r)
{
    QStringList l;
    if (r.json.is_array())
        for (const Json& e : r.json)
            if (e.contains("document")) {
                const QString n = QString::fromStdString(e["document"]["name"].get<std::string>());
                l.push_back(n.mid(n.lastIndexOf(QLatin1Char('/')) + 1));
            }
    return l.join(QLatin1Char(','));
}
