#pragma once

#include <deque>
#include <map>

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include "platform/cloud/connexion_http.h"

// HTTP/1.1 requests over connections kept open between requests, up to six at once per server; the
// others wait for one to be free. Everything runs in the client's thread. A request whose connection
// closes before any byte of the answer (most often a kept connection the server closed while idle) is
// sent once more, on a new connection, as Qt's own HTTP client does; the writes that matter carry an
// operation id, so that the server applies them once.
class ClientHttp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClientHttp)

public:
    using Entetes = QList<QPair<QByteArray, QByteArray>>;

    explicit ClientHttp(QObject* parent = nullptr);
    ~ClientHttp() override;

    // delaiMs: the failure "délai dépassé" when no byte moves for that long; sansDelai for none.
    static constexpr int sansDelai = 0;
    QCoro::Task<ResultatHttp>
    envoyer(QByteArray methode, QUrl url, QByteArray corps, Entetes entetes, int delaiMs);

    // The client shared by the application's thread (only there), destroyed with the application.
    static ClientHttp& partage();

    static constexpr int connexionsParServeur = 6;

private:
    struct Serveur {
        QList<ConnexionHttp*> libres;
        int occupees = 0;
        // Requests waiting for a connection, in their order.
        std::deque<std::coroutine_handle<>> attentes;
    };

    QCoro::Task<ConnexionHttp*> prendre(const QUrl& url, Serveur& serveur);
    ConnexionHttp* ouvrir(const QUrl& url, Serveur& serveur);
    void rendre(Serveur& serveur, ConnexionHttp* connexion);

    // By scheme, host and port; nodes stay in place, so a reference survives a wait.
    std::map<QString, Serveur> m_serveurs;
};

// The request's bytes: request line, Host, the given headers, Content-Length when there is a body or the
// method usually has one.
QByteArray texteRequeteHttp(const QByteArray& methode,
                            const QUrl& url,
                            const QByteArray& corps,
                            const ClientHttp::Entetes& entetes);
