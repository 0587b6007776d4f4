#pragma once

#include <memory>

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QUrl>

#include "platform/cloud/joignabilite.h"

class ErreurCloud;
class ClientHttp;

struct ReponseCloud {
    int codeHttp = 0;
    QByteArray corps;
    bool reussie() const { return codeHttp >= 200 && codeHttp < 300; }
};

// Every HTTP request of the kit. A request the backend does not answer (refused connection, no
// answer within the delay) throws ErreurCloud "unavailable" marked as a network failure; any answer,
// whatever its status, is returned. Both outcomes feed the backend's reachability.
class TransportHttp final
{
public:
    using Entetes = QList<QPair<QByteArray, QByteArray>>;

    explicit TransportHttp(int delaiMs);
    ~TransportHttp();
    TransportHttp(const TransportHttp&) = delete;
    TransportHttp& operator=(const TransportHttp&) = delete;

    QCoro::Task<ReponseCloud>
    envoyer(QByteArray methode, QUrl url, QByteArray corps = {}, Entetes entetes = {});

    Joignabilite& joignabilite() { return m_joignabilite; }
    // While the backend is unreachable, a GET on this address every intervalleMs tells when it answers.
    void definirSonde(QUrl url, int intervalleMs);

private:
    QCoro::Task<> sonder(QUrl url);

    std::unique_ptr<ClientHttp> m_client;
    int m_delaiMs;
    Joignabilite m_joignabilite;
};

// The typed error of a refusal {"error":{"status","message","details"}} (documents, functions); the
// HTTP status decides when the body has no status. The access rules' permission refusal carries the
// French text of a refused read (lecture) or operation (see messageDepuisRefus).
ErreurCloud erreurDepuisReponse(const ReponseCloud& reponse, bool lecture);
