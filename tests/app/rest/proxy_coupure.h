#pragma once

#include <QTcpServer>
#include <QUrl>

// A loopback relay to the backend that forwards the commit requests (or those whose text holds a given
// mark) but loses their answers: the connection is cut once the backend has answered, as many times as asked.
class ProxyCoupure : public QObject {
    Q_OBJECT

public:
    explicit ProxyCoupure(const QUrl& cible);
    QString racine() const;
    void perdreReponsesCommit(int nombre) { perdreReponses(":commit ", nombre); }
    void perdreReponses(const QByteArray& marque, int nombre)
    {
        m_marque = marque;
        m_aPerdre = nombre;
    }
    int commitsRelayes() const { return m_commits; }

private:
    void relier(QTcpSocket* client);

    QTcpServer m_serveur;
    QUrl m_cible;
    QByteArray m_marque = ":commit ";
    int m_aPerdre = 0;
    int m_commits = 0;
};
