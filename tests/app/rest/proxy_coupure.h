#pragma once

#include <QTcpServer>
#include <QUrl>

// A loopback relay to the backend that forwards the commit requests but loses their answers: the
// connection is cut once the backend has answered, as many times as asked.
class ProxyCoupure : public QObject {
    Q_OBJECT

public:
    explicit ProxyCoupure(const QUrl& cible);
    QString racine() const;
    void perdreReponsesCommit(int nombre) { m_aPerdre = nombre; }
    int commitsRelayes() const { return m_commits; }

private:
    void relier(QTcpSocket* client);

    QTcpServer m_serveur;
    QUrl m_cible;
    int m_aPerdre = 0;
    int m_commits = 0;
};
