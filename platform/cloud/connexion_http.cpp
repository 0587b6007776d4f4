/*
 * Carries one HTTP request at a time over a TCP or TLS socket, and lets the socket's signals drive
 * the waiting coroutine. echanger resets the exchange's fields, connects if needed, writes and
 * suspends; incoming bytes go to m_lecteur, and a complete answer, an error, a close or a timeout
 * ends in terminer, which fills m_resultat and queues the resumption. m_enCours tells the handlers
 * whether a signal belongs to an exchange or to an idle connection, and m_garder whether the
 * socket may serve again. Exchanges share these fields, so one must end before the next begins.
 */
#include "platform/cloud/connexion_http.h"

#include <QTcpSocket>

#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

ConnexionHttp::ConnexionHttp(QString hote, quint16 port, bool chiffree, QObject* parent)
    : QObject(parent)
    , m_hote(std::move(hote))
    , m_port(port)
    , m_chiffree(chiffree)
#if QT_CONFIG(ssl)
    , m_socket(chiffree ? new QSslSocket(this) : new QTcpSocket(this))
#else
    , m_socket(new QTcpSocket(this))
#endif
{
    // Restarted whenever bytes move, so it measures silence, not total time: with 10000 ms, an
    // answer that sends something every 9 seconds does not expire.
    m_minuteur.setSingleShot(true);
    connect(&m_minuteur, &QTimer::timeout, this,
            [this] { terminer(EchecHttp::delai, QStringLiteral("délai dépassé")); });
    // Turns off the grouping of small packets (Nagle), which could hold back a short request. Done
    // at each connection because a reconnection uses a new system socket.
    connect(m_socket, &QTcpSocket::connected, this,
            [this] { m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    connect(m_socket, &QIODevice::readyRead, this, &ConnexionHttp::lireDisponible);
    connect(m_socket, &QIODevice::bytesWritten, this, [this] {
        // The isActive test keeps an exchange without a limit unlimited: start() would otherwise
        // arm the stopped timer with its previous interval.
        if (m_enCours && m_minuteur.isActive())
            m_minuteur.start();
    });
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &ConnexionHttp::surErreur);
    connect(m_socket, &QAbstractSocket::disconnected, this, &ConnexionHttp::surFermeture);
}

ConnexionHttp::~ConnexionHttp()
{
    // The socket's last signals (its close) must not reach a half-destroyed connection.
    m_socket->disconnect(this);
}

QCoro::Task<ResultatHttp> ConnexionHttp::echanger(QByteArray requete, bool sansCorps, int delaiMs)
{
    m_lecteur = LecteurReponseHttp(sansCorps);
    m_resultat = ResultatHttp{};
    m_enCours = true;
    // Stays false until terminer accepts a complete answer, so a failure on the way leaves nothing
    // to reuse.
    m_garder = false;
    if (delaiMs > 0)
        m_minuteur.start(delaiMs);
    else
        m_minuteur.stop();
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
#if QT_CONFIG(ssl)
        if (m_chiffree)
            static_cast<QSslSocket*>(m_socket)->connectToHostEncrypted(m_hote, m_port);
        else
            m_socket->connectToHost(m_hote, m_port);
#else
        if (m_chiffree) {
            terminer(EchecHttp::nonParvenue, QStringLiteral("HTTPS indisponible"));
            co_return m_resultat;
        }
        m_socket->connectToHost(m_hote, m_port);
#endif
    }
    // Written once connected (and encrypted) when the connection is still opening.
    if (m_enCours) {
        m_socket->write(requete);
        // Sent now rather than at the event loop's next turn, so the server works while we lay out and paint.
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->flush();
    }
    // Connecting may already have failed and called terminer; await_ready then skips the
    // suspension and the result is returned at once. Otherwise the handle is kept for terminer's
    // queued call.
    struct Fin {
        ConnexionHttp* connexion;
        bool await_ready() const noexcept { return !connexion->m_enCours; }
        void await_suspend(std::coroutine_handle<> attente) noexcept { connexion->m_attente = attente; }
        void await_resume() const noexcept {}
    };
    co_await Fin{this};
    co_return m_resultat;
}

bool ConnexionHttp::reutilisable() const
{
    return !m_enCours && m_garder && m_socket->state() == QAbstractSocket::ConnectedState;
}

void ConnexionHttp::lireDisponible()
{
    const QByteArray octets = m_socket->readAll();
    if (!m_enCours) {
        // Bytes nobody asked for: this connection can no longer be trusted.
        m_socket->abort();
        perdue();
        return;
    }
    if (m_minuteur.isActive())
        m_minuteur.start();
    switch (m_lecteur.lire(octets)) {
    case LecteurReponseHttp::Etat::enCours:
        return;
    case LecteurReponseHttp::Etat::complete:
        terminer(EchecHttp::aucun, {});
        return;
    case LecteurReponseHttp::Etat::invalide:
        terminer(EchecHttp::interrompue, QStringLiteral("réponse invalide du serveur"));
        return;
    }
}

void ConnexionHttp::surErreur(QAbstractSocket::SocketError erreur)
{
    if (!m_enCours) {
        perdue();
        return;
    }
    // Only a refused connection or an unknown host proves that the request did not arrive. The
    // default case cannot tell, hence interrompue.
    switch (erreur) {
    case QAbstractSocket::RemoteHostClosedError:
        surFermeture();
        return;
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
        terminer(EchecHttp::nonParvenue, m_socket->errorString());
        return;
    case QAbstractSocket::SocketTimeoutError:
        terminer(EchecHttp::delai, m_socket->errorString());
        return;
    default:
        terminer(EchecHttp::interrompue, m_socket->errorString());
        return;
    }
}

void ConnexionHttp::surFermeture()
{
    if (!m_enCours) {
        perdue();
        return;
    }
    // What came with the close ends the answer, or it is cut short.
    if (m_socket->bytesAvailable() > 0)
        m_lecteur.lire(m_socket->readAll());
    // An HTTP answer without a declared length ends with the close, so the same event is a success
    // for it and a failure for a body that stops short; the reader knows which.
    if (m_lecteur.finConnexion() == LecteurReponseHttp::Etat::complete)
        terminer(EchecHttp::aucun, {});
    else
        terminer(EchecHttp::interrompue, QStringLiteral("connexion fermée par le serveur"));
}

void ConnexionHttp::terminer(EchecHttp echec, const QString& raison)
{
    // The first ending wins. An error followed by the socket's disconnected signal gives one
    // result and one resumption.
    if (!m_enCours)
        return;
    m_enCours = false;
    m_minuteur.stop();
    m_resultat.echec = echec;
    m_resultat.raison = raison;
    if (echec == EchecHttp::aucun) {
        m_resultat.codeHttp = m_lecteur.code();
        m_resultat.corps = m_lecteur.corps();
        m_garder = m_lecteur.garderConnexion();
    } else {
        m_resultat.rienRecu = m_lecteur.rienRecu();
        m_garder = false;
    }
    // Its close comes back here idle and not to be kept: nothing more happens.
    if (!m_garder)
        m_socket->abort();
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The handle is cleared before resuming, because the resumed coroutine may start
            // another exchange here and store a new one.
            if (const std::coroutine_handle<> attente = std::exchange(m_attente, {}))
                attente.resume();
        },
        Qt::QueuedConnection);
}

void ConnexionHttp::perdue()
{
    // An error and a close can both report the same loss; the first clears m_garder, so the second
    // emits nothing.
    if (!m_garder)
        return;
    m_garder = false;
    emit fermee();
}
