#pragma once

#include <functional>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QTcpServer>
#include <QUrl>

// A loopback relay to the backend that forwards the commit requests (or those whose text holds a given
// mark) but loses their answers: the connection is cut once the backend has answered, as many times as asked.
// It can also fail each new commit once with a status (see injecterStatutsCommit).
class ProxyCoupure : public QObject
{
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
    // Each new commit (told apart by its X-Talvo-Id-Operation header) takes the next status once:
    // 503, 500, 429 and 401 are answered here, as a busy backend, a failing one, a rate limit or an
    // expired token would; with 504 the backend applies the write and the relay answers 504 instead.
    // A repeated id passes.
    void injecterStatutsCommit(QList<int> statuts) { m_statuts = std::move(statuts); }
    int statutsInjectes() const { return m_injectes; }
    // The next request naming the mark is answered here with that HTTP status and JSON body, not relayed.
    void repondreProchaine(const QByteArray& marque, int statut, const QByteArray& corps)
    {
        m_marqueReponse = marque;
        m_reponse = {statut, corps};
    }
    // The backend's answer to the next request naming the mark waits here until relacher().
    void retenirProchaine(const QByteArray& marque) { m_marqueRetenue = marque; }
    void relacher();
    int reponsesRetenues() const { return static_cast<int>(m_retenues.size()); }
    // Commits that reached the backend.
    int commitsRelayes() const { return m_commits; }
    // What the clients sent through the relay, connection after connection (each in its order).
    QByteArray traficRecu() const { return m_trafic.join(); }
    void viderTrafic();

private:
    void relier(QTcpSocket* client);
    // The status to answer this commit with, 0 to relay it.
    int statutPour(const QByteArray& requete);

    QTcpServer m_serveur;
    QUrl m_cible;
    QByteArray m_marque = ":commit ";
    int m_aPerdre = 0;
    int m_commits = 0;
    QList<int> m_statuts;
    QSet<QByteArray> m_dejaEnEchec;
    int m_injectes = 0;
    QList<QByteArray> m_trafic; // one per connection
    QByteArray m_marqueRetenue;
    QByteArray m_marqueReponse;
    std::pair<int, QByteArray> m_reponse;
    QList<std::function<void()>> m_retenues;
};
