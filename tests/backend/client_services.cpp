/*
 * Starts an embedded backend for a test and talks to it over HTTP as a client would. The account
 * and document helpers build a path, headers and a body, and end in envoyer(), which blocks in a
 * local event loop until the reply has finished; envoyerEnsemble() waits in the same way for
 * several requests in flight together. Both turn replies into plain values through reponseDe(). An
 * HTTP error is not raised: the caller gets its code and body, while the session and token helpers
 * return empty values.
 */
#include "client_services.h"

#include <memory>
#include <vector>

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>

#include "backend/auth/mot_de_passe.h"
#include "backend/serveur_embarque.h"
#include "base_postgres_test.h"
#include "tests/support/messages_fils.h"

QString ReponseServices::message() const
{
    // A body that was not JSON leaves a discarded value, for which is_object() is false, so the
    // result is empty rather than an exception.
    if (json.is_object() && json.contains("error") && json["error"].contains("message"))
        return QString::fromStdString(json["error"]["message"].get<std::string>());
    return {};
}

QString ReponseServices::statut() const
{
    if (json.is_object() && json.contains("error") && json["error"].contains("status"))
        return QString::fromStdString(json["error"]["status"].get<std::string>());
    return {};
}

ClientServices::ClientServices(const QString& dossierDonnees,
                               const std::function<void(ParametresServices&)>& reglages)
{
    // One temporary folder serves the whole process and is removed at its end; each client without
    // a folder of its own takes the next subfolder, donnees-1, then donnees-2.
    static QTemporaryDir dossier;
    static int numero = 0;
    ServeurBackend::Options o;
    m_dossier = dossierDonnees.isEmpty() ? dossier.filePath(QStringLiteral("donnees-%1").arg(++numero))
                                         : dossierDonnees;
    o.dossierDonnees = m_dossier;
    // The database follows the folder, so a second client opened on the folder of a first one
    // finds the same documents on PostgreSQL as on SQLite.
    o.postgres = basePostgresDeTest(m_dossier);
    o.services.comptes.limitesArgon2 = LimitesArgon2::minimales();
    // The server reads time through these clocks while it runs; they are declared before
    // m_serveur, so they are destroyed after it.
    o.services.comptes.horlogeMs = m_horlogeComptes.fonctionMs();
    o.horloge = m_horlogeDocuments.fonction();
    o.services.intervalleVerificationEcouteMs = 50;
    // Applied after the defaults and before the server starts, so a test can override any of the
    // service settings above.
    if (reglages)
        reglages(o.services);
    m_serveur = std::make_unique<ServeurEmbarque>(o);
}

// Defaulted here because the header only declares ServeurEmbarque, and unique_ptr needs the
// complete type to delete it.
ClientServices::~ClientServices() = default;

QString ClientServices::racine() const
{
    return m_serveur->url().toString();
}

void ClientServices::surServeur(const std::function<void(ServeurBackend&)>& travail)
{
    m_serveur->executer(travail);
    // What the work logged on the server's thread is delivered before returning, while the test
    // function that asked for it is still running.
    talvo::tests::livrerMessagesDesFils();
}

namespace
{

QNetworkReply* emettreRequete(QNetworkAccessManager& reseau, const QString& racine, const RequeteServices& r)
{
    // The path is taken as already percent-encoded: a %2F in it stays as it is, and the caller
    // must encode special characters.
    QNetworkRequest requete(QUrl::fromEncoded((racine + r.chemin).toUtf8()));
    for (const auto& [nom, valeur] : r.entetes)
        requete.setRawHeader(nom, valeur);
    return reseau.sendCustomRequest(requete, r.methode, r.corps);
}

ReponseServices reponseDe(QNetworkReply* reponse)
{
    // What the server logged while it answered belongs to the running test function.
    talvo::tests::livrerMessagesDesFils();
    ReponseServices r;
    // Without any HTTP answer, such as a refused connection, the attribute is missing and the code
    // is 0.
    r.code = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.brut = reponse->readAll();
    r.typeContenu = reponse->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // The last arguments turn off exceptions: an empty or non-JSON body gives a discarded value,
    // and brut still holds the bytes.
    r.json = JsonTest::parse(r.brut.constData(), r.brut.constData() + r.brut.size(), nullptr, false);
    reponse->deleteLater();
    return r;
}

} // namespace

ReponseServices ClientServices::envoyer(const QByteArray& methode,
                                        const QString& chemin,
                                        const QByteArray& corps,
                                        const QList<QPair<QByteArray, QByteArray>>& entetes)
{
    QNetworkReply* reponse = emettreRequete(m_reseau, racine(), {methode, chemin, corps, entetes});
    QEventLoop boucle;
    // finished is delivered from the event loop, which has not run since the request was sent, so
    // connecting now cannot miss it.
    QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
    boucle.exec();
    return reponseDe(reponse);
}

QList<ReponseServices> ClientServices::envoyerEnsemble(const QList<RequeteServices>& requetes)
{
    // A manager opens few connections per host: one manager per request puts them all in flight.
    std::vector<std::unique_ptr<QNetworkAccessManager>> reseaux;
    QList<QNetworkReply*> reponses;
    QEventLoop boucle;
    qsizetype restantes = requetes.size();
    for (const RequeteServices& r : requetes) {
        reseaux.push_back(std::make_unique<QNetworkAccessManager>());
        reponses.append(emettreRequete(*reseaux.back(), racine(), r));
        QObject::connect(reponses.back(), &QNetworkReply::finished, &boucle, [&] {
            if (--restantes == 0)
                boucle.quit();
        });
    }
    // With an empty list no reply would ever call quit(), and exec() would block forever.
    if (restantes > 0)
        boucle.exec();
    QList<ReponseServices> resultats;
    // Read only once all have finished, in the order of the requests and not of their completion.
    for (QNetworkReply* reponse : reponses)
        resultats.append(reponseDe(reponse));
    return resultats;
}

ReponseServices ClientServices::postJson(const QString& chemin, const JsonTest& corps, const QString& jeton)
{
    QList<QPair<QByteArray, QByteArray>> entetes{{"Content-Type", "application/json"}};
    // An empty token sends no Authorization header at all, which makes the request anonymous.
    if (!jeton.isEmpty())
        entetes.append({"Authorization", "Bearer " + jeton.toUtf8()});
    return envoyer("POST", chemin, QByteArray::fromStdString(corps.dump()), entetes);
}

ReponseServices ClientServices::comptes(const QString& verbe, const JsonTest& corps)
{
    return postJson(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:%1?key=cle").arg(verbe),
                    corps);
}

SessionTest ClientServices::inscrire(const QString& email, const QString& motDePasse)
{
    const auto r = comptes(QStringLiteral("signUp"), {{"email", email.toStdString()},
                                                      {"password", motDePasse.toStdString()},
                                                      {"returnSecureToken", true}});
    // A refusal gives a session with three empty strings; a test that needs the refusal's reason
    // calls comptes() directly.
    if (r.code != 200)
        return {};
    return {QString::fromStdString(r.json["localId"]), QString::fromStdString(r.json["idToken"]),
            QString::fromStdString(r.json["refreshToken"])};
}

SessionTest ClientServices::connecter(const QString& email, const QString& motDePasse)
{
    const auto r = comptes(QStringLiteral("signInWithPassword"), {{"email", email.toStdString()},
                                                                  {"password", motDePasse.toStdString()},
                                                                  {"returnSecureToken", true}});
    if (r.code != 200)
        return {};
    return {QString::fromStdString(r.json["localId"]), QString::fromStdString(r.json["idToken"]),
            QString::fromStdString(r.json["refreshToken"])};
}

// Exchanges a refresh token for a new ID token. The body is a form, so the token is
// percent-encoded to keep characters such as + or & intact, and the answer names its field
// id_token where the accounts endpoints use idToken.
QString ClientServices::rafraichir(const QString& rafraichissement)
{
    const auto r =
        envoyer("POST", QStringLiteral("/securetoken.googleapis.com/v1/token?key=cle"),
                "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(rafraichissement),
                {{"Content-Type", "application/x-www-form-urlencoded"}});
    return r.code == 200 ? QString::fromStdString(r.json["id_token"]) : QString();
}

ReponseServices ClientServices::document(const QByteArray& methode,
                                         const QString& projet,
                                         const QString& suffixe,
                                         const QString& jeton,
                                         const JsonTest& corps)
{
    QList<QPair<QByteArray, QByteArray>> entetes{{"Content-Type", "application/json"}};
    if (!jeton.isEmpty())
        entetes.append({"Authorization", "Bearer " + jeton.toUtf8()});
    // A null corps sends an empty body, as a GET or DELETE needs; dump() would otherwise send the
    // text "null".
    return envoyer(methode,
                   QStringLiteral("/v1/projects/%1/databases/(default)/documents%2").arg(projet, suffixe),
                   corps.is_null() ? QByteArray() : QByteArray::fromStdString(corps.dump()), entetes);
}

// Writes the boutique with the owner's own token, not an administrator's, and lists the owner as
// its only member. Returns false on any code other than 200.
bool ClientServices::creerBoutique(const SessionTest& proprietaire, const QString& id, const QString& projet)
{
    const JsonTest champs = {
        {"nom_enc", texteRest(QStringLiteral("Boutique ") + id)},
        {"proprietaire_uid", texteRest(proprietaire.uid)},
        {"membres_ids", {{"arrayValue", {{"values", JsonTest::array({texteRest(proprietaire.uid)})}}}}}};
    return document("PATCH", projet, QStringLiteral("/boutiques/") + id, proprietaire.jeton,
                    {{"fields", champs}})
               .code == 200;
}
