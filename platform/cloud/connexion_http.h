#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include "platform/cloud/lecteur_reponse_http.h"

class QTcpSocket;

// How an exchange ended without an answer.
enum class EchecHttp {
    aucun,
    // The request cannot have reached the server (connection refused, unknown host).
    nonParvenue,
    // No byte moved for the delay.
    delai,
    // The connection dropped or the answer was not HTTP.
    interrompue,
};

struct ResultatHttp {
    int codeHttp = 0;
    QByteArray corps;
    EchecHttp echec = EchecHttp::aucun;
    QString raison;
    // Nothing at all came back before the failure.
    bool rienRecu = false;
};

// One HTTP/1.1 connection to a server, kept open between exchanges; one exchange at a time. The socket
// lives in the thread of the connection, so that a request and its answer need no other thread.
class ConnexionHttp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnexionHttp)

public:
    ConnexionHttp(QString hote, quint16 port, bool chiffree, QObject* parent = nullptr);
    ~ConnexionHttp() override;

    // Sends the request's bytes (connecting first when closed) and ends with the whole answer, or with
    // the failure: the connection dropped, or no byte moved for delaiMs (no limit when 0 or less).
    QCoro::Task<ResultatHttp> echanger(QByteArray requete, bool sansCorps, int delaiMs);
    // Open, idle and able to carry another exchange.
    bool reutilisable() const;

signals:
    // The server closed the connection while it was idle.
    void fermee();

private:
    void lireDisponible();
    void surErreur(QAbstractSocket::SocketError erreur);
    void surFermeture();
    // The end of the exchange (the socket closed unless it is kept). The awaiting coroutine resumes from
    // the event loop, not inside the socket's handler, which a nested event loop of its caller would
    // otherwise block.
    void terminer(EchecHttp echec, const QString& raison);
    // An idle connection that can no longer be reused: fermee(), once.
    void perdue();

    QString m_hote;
    quint16 m_port;
    bool m_chiffree;
    QTcpSocket* m_socket;
    QTimer m_minuteur;
    LecteurReponseHttp m_lecteur;
    ResultatHttp m_resultat;
    std::coroutine_handle<> m_attente;
    bool m_enCours = false;
    bool m_garder = false;
};
