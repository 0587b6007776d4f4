#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QTimer>

class ConnexionEcoute;
class ControleAccesRegles;
class LecturesParalleles;
class MagasinDocuments;
class QWebSocket;
class ServiceComptes;
struct RequeteHttp;

struct ParametresEcoute {
    int intervalleVerificationMs = 30000; // open connections are checked against their accounts
    int delaiAuthentificationMs = 30000;  // a connection without its token by then is closed
    int ciblesMax = 100;                  // targets one connection follows at once
};

// The listen channel: WebSocket connections on /ecoute/v1/projects/{P}/databases/(default)/documents,
// each fed with the store's change feed in commit order. Every intervalleVerificationMs the open
// connections are checked against their accounts. Owns the connections; the store, the accounts and
// the access control must outlive it.
class CanalEcoute final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CanalEcoute)

public:
    CanalEcoute(MagasinDocuments& magasin,
                ServiceComptes& comptes,
                ControleAccesRegles& acces,
                ParametresEcoute parametres,
                QObject* parent = nullptr);
    ~CanalEcoute() override;

    // A WebSocket upgrade on the channel's path.
    static bool concerne(const RequeteHttp& requete);
    void accueillir(std::unique_ptr<QWebSocket> socket);
    // The pool the first results of the targets are read on; none reads them on this thread.
    void definirLectures(LecturesParalleles* lectures) { m_lectures = lectures; }

private:
    MagasinDocuments& m_magasin;
    ServiceComptes& m_comptes;
    ControleAccesRegles& m_acces;
    ParametresEcoute m_parametres;
    LecturesParalleles* m_lectures = nullptr;
    std::vector<ConnexionEcoute*> m_connexions; // children of this object
    QTimer m_verification;
    int m_abonnement = 0;
};
