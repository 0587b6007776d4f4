#pragma once

#include <QList>
#include <QMetaObject>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <QtGlobal>

class ServeurHttp;
class ServeurTcpGarde;

// What a listen channel's WebSocket received between its upgrade and the channel's taking it, kept
// to be given again, in order, once the channel listens.
struct RecusAvantEcoute {
    QList<QString> messages;
    bool ferme = false;
    QList<QMetaObject::Connection> connexions; // those keeping them, cut when the channel takes over
};

// One of the server's I/O threads. It owns the connections accepted for it: on this thread alone
// their guard (ServeurTcpGarde) and Qt's HTTP parser read them, each request goes to
// ServeurHttp::recevoir, and the answers are written as they are handed back (RemiseReponses).
// A WebSocket of the listen channel leaves the thread once upgraded (ServeurHttp::accueillirEcoute).
class FilConnexions final : private QThread
{
public:
    // Starts the thread, its parser and guard built on it; ecoute is the accept loop's socket.
    FilConnexions(ServeurHttp& serveur, qintptr ecoute, qint64 tailleMaxCorps, int delaiInactiviteMs);
    // Closes the thread's connections on it once the sockets handed over before are taken, then ends
    // it.
    ~FilConnexions() override;
    FilConnexions(const FilConnexions&) = delete;
    FilConnexions& operator=(const FilConnexions&) = delete;

    // From the accept loop: the thread takes the accepted socket.
    void accueillir(qintptr descripteur);

private:
    void run() override;

    ServeurHttp& m_serveur;
    qintptr m_ecoute;
    qint64 m_tailleMaxCorps;
    int m_delaiInactiviteMs;
    ServeurTcpGarde* m_garde = nullptr; // on the thread, from the constructor's return to run's end
    QSemaphore m_pret;                  // released by run once m_garde is set
};
