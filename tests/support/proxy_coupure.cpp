/*
 * Relays each client connection to the target over its own upstream socket, and disturbs chosen
 * exchanges on the way. Requests are inspected as they arrive: one may be answered here, or set a
 * flag that decides what happens to the backend's answer. Those flags belong to one connection,
 * while the marks, counters and status queue are shared by all of them. Held answers wait as
 * closures until they are released.
 */
#include "tests/support/proxy_coupure.h"

#include <utility>

#include <QPointer>
#include <QTcpSocket>

namespace
{

QByteArray reponseHttp(int statut, const QByteArray& corps)
{
    // The type follows the body's first byte, so the plain "Gateway Timeout" goes out as text and
    // the error objects as JSON.
    const QByteArray type = corps.startsWith('{') ? "application/json" : "text/plain";
    return "HTTP/1.1 " + QByteArray::number(statut) + " Echec\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(corps.size()) + "\r\nConnection: close\r\n\r\n" +
           corps;
}

// An answer with the status, and the body that the backend (or a gateway, for 504) gives with it.
QByteArray reponseStatut(int statut)
{
    const auto erreur = [statut](const char* nom, const char* message) -> QByteArray {
        return QByteArray(R"({"error":{"code":)") + QByteArray::number(statut) + R"(,"message":")" + message +
               R"(","status":")" + nom + R"("}})";
    };
    QByteArray corps = "Gateway Timeout";
    if (statut == 503)
        corps = erreur("UNAVAILABLE", "Base de documents occupée, réessayez.");
    else if (statut == 500)
        corps = erreur("INTERNAL", "Erreur interne.");
    else if (statut == 429)
        corps = erreur("RESOURCE_EXHAUSTED", "Trop de requêtes.");
    else if (statut == 401)
        corps = erreur("UNAUTHENTICATED", "Jeton d'identité expiré.");
    return reponseHttp(statut, corps);
}

} // namespace

ProxyCoupure::ProxyCoupure(const QUrl& cible)
    : m_cible(cible)
{
    m_serveur.listen(QHostAddress::LocalHost, 0);
    connect(&m_serveur, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_serveur.nextPendingConnection())
            relier(client);
    });
}

QString ProxyCoupure::racine() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_serveur.serverPort());
}

// Takes a status from the queue only for an id not seen failing yet. With 503 and 429 queued,
// commit A gets 503, its retry gets 0 and is relayed, then commit B gets 429. Requests without the
// header share the empty id.
int ProxyCoupure::statutPour(const QByteArray& requete)
{
    if (m_statuts.isEmpty())
        return 0;
    const QByteArray nom = "x-talvo-id-operation:";
    QByteArray id;
    // Header names ignore case, so the search runs on a lowercased copy; the id is cut from the
    // original at the same offset and keeps its case.
    if (const qsizetype debut = requete.toLower().indexOf(nom); debut >= 0) {
        const qsizetype valeur = debut + nom.size();
        id = requete.mid(valeur, requete.indexOf("\r\n", valeur) - valeur).trimmed();
    }
    if (m_dejaEnEchec.contains(id))
        return 0;
    m_dejaEnEchec.insert(id);
    ++m_injectes;
    return m_statuts.takeFirst();
}

void ProxyCoupure::viderTrafic()
{
    // Entries are emptied, not removed, because open connections keep writing at their index.
    for (QByteArray& connexion : m_trafic)
        connexion.clear();
}

void ProxyCoupure::relacher()
{
    // The list is emptied before the first write, so an answer is released once.
    for (const std::function<void()>& envoi : std::exchange(m_retenues, {}))
        envoi();
}

void ProxyCoupure::relier(QTcpSocket* client)
{
    const qsizetype connexion = m_trafic.size();
    m_trafic.append(QByteArray());
    // The upstream socket is the client's child and is deleted with it.
    auto* amont = new QTcpSocket(client);
    auto couper = std::make_shared<bool>(false);
    // The backend's answer replaced by a 504: 0 no, 1 yes, 2 done (the rest of it dropped).
    auto remplacer = std::make_shared<int>(0);
    auto retenue = std::make_shared<bool>(false);
    amont->connectToHost(m_cible.host(), static_cast<quint16>(m_cible.port()));
    // Checks run from local answer to hold, status, then loss; a request answered here returns
    // before it reaches the backend or the commit count.
    connect(client, &QTcpSocket::readyRead, amont,
            [this, client, amont, couper, remplacer, retenue, connexion] {
                const QByteArray donnees = client->readAll();
                m_trafic[connexion] += donnees;
                if (!m_marqueReponse.isEmpty() && donnees.contains(m_marqueReponse)) {
                    m_marqueReponse.clear();
                    client->write(reponseHttp(m_reponse.first, m_reponse.second));
                    client->disconnectFromHost();
                    return;
                }
                if (!m_marqueRetenue.isEmpty() && donnees.contains(m_marqueRetenue)) {
                    m_marqueRetenue.clear();
                    *retenue = true;
                }
                if (donnees.contains(":commit ")) {
                    const int statut = statutPour(donnees);
                    // 504 is not answered here: the commit must reach the backend first, and its
                    // answer is replaced later.
                    if (statut != 0 && statut != 504) {
                        client->write(reponseStatut(statut));
                        client->disconnectFromHost();
                        return;
                    }
                    *remplacer = statut == 504 ? 1 : 0;
                    ++m_commits;
                }
                if (donnees.contains(m_marque)) {
                    if (m_aPerdre > 0) {
                        --m_aPerdre;
                        *couper = true;
                    }
                }
                amont->write(donnees);
            });
    connect(amont, &QTcpSocket::readyRead, client, [this, client, amont, couper, remplacer, retenue] {
        const QByteArray donnees = amont->readAll();
        // Holding comes before cutting and replacing, and lasts for the rest of the connection, so
        // each further chunk is queued in order.
        if (*retenue) {
            // The client may be deleted before the release; the guarded pointer then turns the
            // write into a no-op.
            QPointer<QTcpSocket> vers(client);
            m_retenues.append([vers, donnees] {
                if (vers)
                    vers->write(donnees);
            });
            return;
        }
        if (*couper) {
            client->abort();
            return;
        }
        if (*remplacer == 1) {
            client->write(reponseStatut(504));
            client->disconnectFromHost();
        }
        // Once the 504 is sent, later chunks of the real answer are dropped, or they would follow
        // it to the client.
        if (*remplacer != 0) {
            *remplacer = 2;
            return;
        }
        client->write(donnees);
    });
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    connect(amont, &QTcpSocket::disconnected, client, [client, retenue] {
        // A backend that closes after answering must not close the client while its answer is
        // still held.
        if (!*retenue)
            client->disconnectFromHost();
    });
}
