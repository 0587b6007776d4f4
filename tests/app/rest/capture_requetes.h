#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

// A loopback HTTP server that records each request's path and body and answers with a fixed body.
class CaptureRequetes : public QObject
{
    Q_OBJECT

public:
    struct Requete {
        QByteArray ligne; // "POST /v1/... HTTP/1.1"
        QByteArray corps;
    };

    explicit CaptureRequetes(int code = 200, QByteArray reponse = "[]");
    QString racine() const;
    const QList<Requete>& requetes() const { return m_requetes; }
    // Closes every connection as soon as its request has arrived, without an answer.
    void couperSansReponse() { m_couper = true; }
    // Keeps every connection open without an answer.
    void garderSansReponse() { m_garder = true; }

private:
    void lire(QTcpSocket* socket);

    QTcpServer m_serveur;
    int m_code;
    QByteArray m_reponse;
    bool m_couper = false;
    bool m_garder = false;
    QList<Requete> m_requetes;
};
