#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QString>

#include "platform/cloud/reponse_documents_rest.h"

class RequeteCloud;
class TransportHttp;
struct EcritureCloud;
struct OptionsCloud;

// The one place where the kit's document reads, queries and commits go to the backend (document
// REST v1). Requests carry the signed-in user's ID token when there is one.
class ClientDocumentsRest final
{
public:
    // The ID token, empty when nobody is signed in; renouveler asks the accounts service for a new one.
    using FournisseurJeton = std::function<QCoro::Task<QString>(bool renouveler)>;

    ClientDocumentsRest(const OptionsCloud& options, TransportHttp& transport, FournisseurJeton jeton);

    const QString& racineNoms() const { return m_racineNoms; }
    TransportHttp& transport() const { return m_transport; }

    // None when the document does not exist.
    QCoro::Task<std::optional<DocumentDistant>> lire(QString chemin, QString transaction = {});
    QCoro::Task<std::vector<DocumentDistant>> executer(RequeteCloud requete, QString transaction = {});
    QCoro::Task<qint64> compter(RequeteCloud requete);
    // Gives the commit time. With an operation id (header X-Talvo-Id-Operation), the backend applies
    // the commit once and answers a repeated id with the first answer.
    QCoro::Task<Horodatage>
    valider(std::vector<EcritureCloud> ecritures, QString transaction = {}, QString idOperation = {});
    QCoro::Task<QString> commencerTransaction();
    QCoro::Task<> annulerTransaction(QString transaction);
    // A new ID token for the next requests (the backend answered UNAUTHENTICATED).
    QCoro::Task<> renouvelerJeton();

private:
    QCoro::Task<QByteArray>
    envoyer(QByteArray methode, QString suffixe, QByteArray corps = {}, QByteArray idOperation = {});

    TransportHttp& m_transport;
    FournisseurJeton m_jeton;
    QString m_racineNoms; // projects/P/databases/(default)/documents
    QString m_urlRacine;  // http://host:port/v1/ + m_racineNoms
};
