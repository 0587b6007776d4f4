#pragma once

#include <functional>

#include <QCoroTask>
#include <QString>

#include "platform/values/valeur.h"

class TransportHttp;
struct OptionsCloud;

// Callable server functions, by name, as the signed-in user. A refusal throws ErreurCloud with the
// function's status, message and details. The transport must outlive it.
class FonctionsCloud final
{
public:
    using FournisseurJeton = std::function<QCoro::Task<QString>()>;

    FonctionsCloud(const OptionsCloud& options, TransportHttp& transport, FournisseurJeton jeton);

    // With an operation id (header X-Talvo-Id-Operation), the backend applies the call once: a call
    // sent again with the same id gets the recorded answer.
    QCoro::Task<Valeur> appeler(QString nom, Valeur donnees = {}, QString idOperation = {});

private:
    TransportHttp& m_transport;
    FournisseurJeton m_jeton;
    QString m_urlBase; // http://host:port/{project}/{region}/
};
