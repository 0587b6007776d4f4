#pragma once

#include <functional>
#include <vector>

#include <QCoroTask>
#include <QString>

#include "platform/cloud/ecriture_cloud.h"

class ClientDocumentsRest;
class InstantaneDocument;
class RefDocument;

// One attempt of a transaction: reads go through the backend's transaction, writes are kept and
// committed with it.
class TransactionCloud final
{
public:
    TransactionCloud(ClientDocumentsRest& client, QString identifiant);

    QCoro::Task<InstantaneDocument> lire(RefDocument document);
    TransactionCloud& definir(const RefDocument& document, Carte champs);
    TransactionCloud& fusionner(const RefDocument& document, Carte champs);
    TransactionCloud& mettreAJour(const RefDocument& document, Carte champs);
    TransactionCloud& supprimer(const RefDocument& document);

    const QString& identifiant() const { return m_identifiant; }
    const std::vector<EcritureCloud>& ecritures() const { return m_ecritures; }

private:
    ClientDocumentsRest* m_client;
    QString m_identifiant;
    std::vector<EcritureCloud> m_ecritures;
};

// Runs fonction in a transaction and commits its writes. When the commit is refused with "aborted"
// (another writer changed what it read), runs it again in a new transaction, 5 attempts in all.
// An exception of fonction rolls the transaction back and is rethrown.
QCoro::Task<> executerTransaction(ClientDocumentsRest& client,
                                  std::function<QCoro::Task<>(TransactionCloud&)> fonction);
