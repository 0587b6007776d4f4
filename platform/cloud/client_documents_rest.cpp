/*
 * Turns document reads, queries, counts and commits into JSON requests below one root URL, and
 * decodes the answers. The public calls differ in suffix, body and decoding, while the private
 * envoyer adds the token and throws ErreurCloud for an unsuccessful answer. A transaction starts
 * with commencerTransaction, whose id is then passed to lire, executer and valider, or to
 * annulerTransaction to give it up. Callers use paths relative to the documents root, and
 * m_racineNoms supplies the full names that the backend expects.
 */
#include "platform/cloud/client_documents_rest.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include <QCoroFuture>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/cloud/ecriture_cloud.h"
#include "platform/cloud/entete_id_operation.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/options_cloud.h"
#include "platform/cloud/reponse_documents_rest.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/cloud/transport_http.h"
#include "platform/values/json_rest.h"

using Json = nlohmann::ordered_json;

namespace
{

QByteArray texteJson(const Json& j)
{
    return QByteArray::fromStdString(j.dump());
}

// A path below the documents root, each segment percent-encoded.
QString encoderChemin(const QString& chemin)
{
    QStringList segments;
    // Splitting comes before encoding because a slash would itself be escaped: "notes/a b" becomes
    // "notes/a%20b", with its separator intact.
    for (const QString& s : chemin.split(QLatin1Char('/'))) {
        segments.append(QString::fromLatin1(QUrl::toPercentEncoding(s)));
    }
    return segments.join(QLatin1Char('/'));
}

// Answers past this size are decoded on a worker thread.
constexpr qsizetype tailleDecodageTravailleur = 256 * 1024;

// Brings either the documents or the exception back from the worker, so that a decoding failure is
// rethrown in the awaiting coroutine.
struct DocumentsDecodes {
    std::vector<DocumentDistant> documents;
    std::exception_ptr echec;
};

// Large answers are decoded on a worker, leaving the calling thread free meanwhile.
QCoro::Task<std::vector<DocumentDistant>> decoderDocuments(QByteArray corps, qsizetype prefixe)
{
    // An answer of 262144 bytes or more goes to the worker; a smaller one is decoded in place,
    // without the cost of a thread switch.
    if (corps.size() < tailleDecodageTravailleur) {
        co_return documentsDeRequete(corps, prefixe);
    }
    // The captures are by value, so the worker holds its own reference to the bytes.
    QFuture<DocumentsDecodes> decodage = QtConcurrent::run([corps, prefixe] {
        try {
            return DocumentsDecodes{documentsDeRequete(corps, prefixe), {}};
        } catch (...) {
            return DocumentsDecodes{{}, std::current_exception()};
        }
    });
    DocumentsDecodes d = co_await decodage;
    if (d.echec) {
        std::rethrow_exception(d.echec);
    }
    co_return std::move(d.documents);
}

} // namespace

ClientDocumentsRest::ClientDocumentsRest(const OptionsCloud& options,
                                         TransportHttp& transport,
                                         FournisseurJeton jeton)
    : m_transport(transport)
    , m_jeton(std::move(jeton))
    , m_racineNoms(QStringLiteral("projects/%1/databases/(default)/documents").arg(options.projet))
{
    // A base that ends in a slash would otherwise give a double slash before "v1".
    QString base = options.urlBackend.toString(QUrl::StripTrailingSlash);
    m_urlRacine = base + QStringLiteral("/v1/") + m_racineNoms;
}

QCoro::Task<QByteArray>
ClientDocumentsRest::envoyer(QByteArray methode, QString suffixe, QByteArray corps, QByteArray idOperation)
{
    TransportHttp::Entetes entetes{{"Content-Type", "application/json"}};
    if (!idOperation.isEmpty()) {
        entetes.append({enteteIdOperation, idOperation});
    }
    // The token is asked for at each request, so one renewed meanwhile is picked up. When it is
    // empty, the request leaves without an Authorization header.
    const QString jeton = co_await m_jeton(false);
    if (!jeton.isEmpty()) {
        entetes.append({"Authorization", "Bearer " + jeton.toUtf8()});
    }
    // Reads: documents got, queries and aggregations run.
    const bool lecture = methode == "GET" || suffixe.contains(QLatin1String(":run")) ||
                         suffixe.contains(QLatin1String(":batchGet"));
    // The suffix is already percent-encoded by encoderChemin, hence fromEncoded.
    const ReponseCloud r =
        co_await m_transport.envoyer(std::move(methode), QUrl::fromEncoded((m_urlRacine + suffixe).toUtf8()),
                                     std::move(corps), std::move(entetes));
    if (!r.reussie()) {
        throw erreurDepuisReponse(r, lecture);
    }
    co_return r.corps;
}

QCoro::Task<std::optional<DocumentDistant>> ClientDocumentsRest::lire(QString chemin, QString transaction)
{
    QString suffixe = QLatin1Char('/') + encoderChemin(chemin);
    if (!transaction.isEmpty()) {
        suffixe +=
            QStringLiteral("?transaction=") + QString::fromLatin1(QUrl::toPercentEncoding(transaction));
    }
    try {
        DocumentDistant d = documentDeLecture(co_await envoyer("GET", suffixe));
        // The path is the one asked for, not one derived from the answer.
        d.chemin = chemin;
        co_return d;
    } catch (const ErreurCloud& e) {
        // Only "not-found" becomes an empty result; other failures, such as a refusal or an
        // unreachable backend, still reach the caller.
        if (e.code() != QLatin1String("not-found")) {
            throw;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<DocumentDistant>> ClientDocumentsRest::executer(RequeteCloud requete,
                                                                        QString transaction)
{
    Json corps = {{"structuredQuery", requete.versStructuredQuery(m_racineNoms)}};
    if (!transaction.isEmpty()) {
        corps["transaction"] = transaction.toStdString();
    }
    // A root collection has no parent, so the suffix is just ":runQuery"; below document "notes/a"
    // it is "/notes/a:runQuery".
    const QString parent = requete.cheminParent().isEmpty()
                               ? QString()
                               : QLatin1Char('/') + encoderChemin(requete.cheminParent());
    const bool inverser = requete.limiteAuxDerniers();
    const QByteArray reponse =
        co_await envoyer("POST", parent + QStringLiteral(":runQuery"), texteJson(corps));
    // The added 1 covers the slash between the root and the relative path, so decoded paths start
    // at their collection.
    QCoro::Task<std::vector<DocumentDistant>> decodage = decoderDocuments(reponse, m_racineNoms.size() + 1);
    std::vector<DocumentDistant> documents = co_await decodage;
    // Done after decoding, on the whole list: a query with limiteAuxDerniers gets the received
    // order turned around, others keep it.
    if (inverser) {
        std::reverse(documents.begin(), documents.end());
    }
    co_return documents;
}

QCoro::Task<qint64> ClientDocumentsRest::compter(RequeteCloud requete)
{
    // The alias "n" names the count in the answer and must match the key read below.
    const Json corps = {{"structuredAggregationQuery",
                         {{"structuredQuery", requete.versStructuredQuery(m_racineNoms)},
                          {"aggregations", Json::array({{{"alias", "n"}, {"count", Json::object()}}})}}}};
    const QString parent = requete.cheminParent().isEmpty()
                               ? QString()
                               : QLatin1Char('/') + encoderChemin(requete.cheminParent());
    const Json reponse = jsonDeReponse(
        co_await envoyer("POST", parent + QStringLiteral(":runAggregationQuery"), texteJson(corps)));
    // The answer is a list whose elements need not all carry a result; the first that does is
    // used. When none does, the call throws rather than giving 0, which would pass for an empty
    // collection.
    for (const Json& element : reponse) {
        if (element.contains("result")) {
            co_return depuisJsonRest(element["result"]["aggregateFields"]["n"]).versEntier();
        }
    }
    throw ErreurCloud(QStringLiteral("internal"), QStringLiteral("Le serveur n'a pas donné de compte."));
}

QCoro::Task<Horodatage>
ClientDocumentsRest::valider(std::vector<EcritureCloud> ecritures, QString transaction, QString idOperation)
{
    // The writes go in a single commit, in the order given. An empty list still sends a request,
    // with an empty array.
    Json writes = Json::array();
    for (const EcritureCloud& e : ecritures) {
        writes.push_back(e.versJsonCommit(m_racineNoms));
    }
    Json corps = {{"writes", writes}};
    // An empty id means a commit outside any transaction, and the member is then left out.
    if (!transaction.isEmpty()) {
        corps["transaction"] = transaction.toStdString();
    }
    const Json reponse = jsonDeReponse(
        co_await envoyer("POST", QStringLiteral(":commit"), texteJson(corps), idOperation.toUtf8()));
    co_return Horodatage::depuisRfc3339(QString::fromStdString(reponse.value("commitTime", std::string())));
}

QCoro::Task<QString> ClientDocumentsRest::commencerTransaction()
{
    const Json corps = {{"options", {{"readWrite", Json::object()}}}};
    const Json j =
        jsonDeReponse(co_await envoyer("POST", QStringLiteral(":beginTransaction"), texteJson(corps)));
    co_return QString::fromStdString(j.value("transaction", std::string()));
}

QCoro::Task<> ClientDocumentsRest::annulerTransaction(QString transaction)
{
    const QByteArray corps = texteJson({{"transaction", transaction.toStdString()}});
    // The answer's body is ignored, but an unsuccessful answer still throws from envoyer.
    co_await envoyer("POST", QStringLiteral(":rollback"), corps);
}

QCoro::Task<> ClientDocumentsRest::renouvelerJeton()
{
    // The token returned is not stored here: later requests ask the provider again with false and
    // rely on it to hand out the renewed one.
    co_await m_jeton(true);
}
