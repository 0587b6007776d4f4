/*
 * Sends print jobs to a network printer over a plain TCP socket, with coroutines that suspend on
 * socket signals instead of blocking the thread. Connecting parses the identifier, opens a socket
 * and leaves it in the job's handle. Sending takes that link out again, or opens a fresh one when
 * there is none or it has dropped. Failures come out as ErreurImprimante.
 */
#include "platform/printers/transport_reseau.h"

#include <chrono>

#include <QCoroAbstractSocket>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QTcpSocket>

namespace
{

constexpr quint16 portParDefaut = 9100;
constexpr int delaiConnexionMs = 5000;
// Each wait gets the full delay again, so this bounds a stall and not the whole job.
constexpr int delaiSansProgresMs = 10000;

class LienReseau final : public LienImprimante
{
public:
    QTcpSocket socket;
};

struct AdresseReseau {
    QString hote;
    quint16 port = portParDefaut;
};

// A port is read only when there is exactly one colon: "imprimante:9101" gives port 9101, while an
// IPv6 literal with several colons stays whole as the host and keeps the default port.
AdresseReseau adresse(const QString& identifiant)
{
    const qsizetype deuxPoints = identifiant.indexOf(u':');
    AdresseReseau resultat{identifiant.trimmed()};
    if (deuxPoints >= 0 && identifiant.lastIndexOf(u':') == deuxPoints) {
        bool valide = false;
        const uint port = identifiant.mid(deuxPoints + 1).toUInt(&valide);
        // The range is checked before narrowing to quint16, where 65536 would wrap to 0.
        if (!valide || port == 0 || port > 65535)
            throw ErreurImprimante(
                QStringLiteral("Adresse d'imprimante réseau invalide : %1").arg(identifiant));
        resultat = {identifiant.left(deuxPoints).trimmed(), static_cast<quint16>(port)};
    }
    if (resultat.hote.isEmpty())
        throw ErreurImprimante(QStringLiteral("Adresse d'imprimante réseau invalide : %1").arg(identifiant));
    return resultat;
}

QCoro::Task<std::unique_ptr<LienReseau>> ouvrir(QString identifiant)
{
    const AdresseReseau cible = adresse(identifiant);
    auto lien = std::make_unique<LienReseau>();
    QTcpSocket& socket = lien->socket;
    socket.connectToHost(cible.hote, cible.port);
    // Until connected or refused, within the time limit.
    const QDeadlineTimer limite(delaiConnexionMs);
    bool horsDelai = false;
    // The socket passes through lookup and connecting states, so the state is tested again after
    // each signal; the shrinking remainder keeps all these waits within one limit.
    while (!horsDelai && socket.state() != QAbstractSocket::ConnectedState &&
           socket.state() != QAbstractSocket::UnconnectedState) {
        const std::chrono::milliseconds reste(limite.remainingTime());
        const auto etat = co_await qCoro(&socket, &QAbstractSocket::stateChanged, reste);
        horsDelai = !etat.has_value();
    }
    if (socket.state() != QAbstractSocket::ConnectedState)
        throw ErreurImprimante(QStringLiteral("Imprimante réseau %1 injoignable : %2")
                                   .arg(identifiant, horsDelai ? QStringLiteral("délai de connexion dépassé")
                                                               : socket.errorString()));
    co_return lien;
}

} // namespace

QCoro::Task<> TransportReseau::connecter(PoigneeImprimante poignee)
{
    QCoro::Task<std::unique_ptr<LienReseau>> ouverture = ouvrir(poignee.identifiant());
    std::unique_ptr<LienReseau> lien = co_await std::move(ouverture);
    poignee.attacherLien(std::move(lien));
}

QCoro::Task<> TransportReseau::envoyer(PoigneeImprimante poignee, QByteArray octets)
{
    // The coroutine now owns the link, so the socket is destroyed however it ends, by return or by
    // throw.
    std::unique_ptr<LienImprimante> garde = poignee.detacherLien();
    auto* lien = dynamic_cast<LienReseau*>(garde.get());
    if (!lien || lien->socket.state() != QAbstractSocket::ConnectedState) {
        QCoro::Task<std::unique_ptr<LienReseau>> ouverture = ouvrir(poignee.identifiant());
        std::unique_ptr<LienReseau> nouveau = co_await std::move(ouverture);
        lien = nouveau.get();
        garde = std::move(nouveau);
    }
    QTcpSocket& socket = lien->socket;
    const auto echec = [&]() {
        return ErreurImprimante(QStringLiteral("L'imprimante réseau %1 n'a pas reçu le ticket : %2")
                                    .arg(poignee.identifiant(), socket.errorString()));
    };
    if (socket.write(octets) != octets.size())
        throw echec();
    // write() only queues the bytes in Qt's buffer; this loop waits until the buffer has drained.
    while (socket.bytesToWrite() > 0) {
        const std::optional<qint64> ecrits = co_await qCoro(socket).waitForBytesWritten(delaiSansProgresMs);
        if (!ecrits)
            throw echec();
    }
    socket.disconnectFromHost();
    // With nothing left to send, the socket may already be closed here, and then there is no
    // disconnection to wait for.
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        const bool ferme = co_await qCoro(socket).waitForDisconnected(delaiSansProgresMs);
        if (!ferme)
            throw echec();
    }
}
