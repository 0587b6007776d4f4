/*
 * Collects the writes of a transaction in memory while its reads go to the backend under the
 * transaction's identifier. executerTransaction opens the transaction, runs the caller's function,
 * then commits the collected writes, starting over on a conflict. The function can therefore run
 * several times, and whatever it does outside the transaction is repeated. A read does not consult
 * the writes already queued.
 */
#include "platform/cloud/transaction_cloud.h"

#include <exception>
#include <utility>

#include "platform/cloud/client_documents_rest.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/instantanes.h"
#include "platform/cloud/references_cloud.h"

namespace
{

constexpr int nombreTentatives = 5;

} // namespace

TransactionCloud::TransactionCloud(ClientDocumentsRest& client, QString identifiant)
    : m_client(&client)
    , m_identifiant(std::move(identifiant))
{
}

QCoro::Task<InstantaneDocument> TransactionCloud::lire(RefDocument document)
{
    const auto lu = co_await m_client->lire(document.chemin(), m_identifiant);
    // A missing document is not an error: it gives a snapshot marked absent, with empty fields.
    co_return InstantaneDocument(document, lu.has_value(), lu ? lu->champs : Carte());
}

TransactionCloud& TransactionCloud::definir(const RefDocument& document, Carte champs)
{
    m_ecritures.emplace_back(EcritureCloud::Genre::Definir, document.chemin(), std::move(champs));
    return *this;
}

TransactionCloud& TransactionCloud::fusionner(const RefDocument& document, Carte champs)
{
    m_ecritures.emplace_back(EcritureCloud::Genre::Fusionner, document.chemin(), std::move(champs));
    return *this;
}

TransactionCloud& TransactionCloud::mettreAJour(const RefDocument& document, Carte champs)
{
    m_ecritures.emplace_back(EcritureCloud::Genre::MettreAJour, document.chemin(), std::move(champs));
    return *this;
}

TransactionCloud& TransactionCloud::supprimer(const RefDocument& document)
{
    m_ecritures.emplace_back(EcritureCloud::Genre::Supprimer, document.chemin());
    return *this;
}

QCoro::Task<> executerTransaction(ClientDocumentsRest& client,
                                  std::function<QCoro::Task<>(TransactionCloud&)> fonction)
{
    for (int tentative = 1;; ++tentative) {
        // Each attempt has its own identifier and an empty list of writes, so nothing queued by a
        // refused attempt is committed later.
        TransactionCloud transaction(client, co_await client.commencerTransaction());
        std::exception_ptr echecFonction;
        try {
            co_await fonction(transaction);
        } catch (...) {
            // C++ forbids co_await inside a catch handler, so the exception is kept here and the
            // rollback awaited after the block.
            echecFonction = std::current_exception();
        }
        if (echecFonction) {
            try {
                co_await client.annulerTransaction(transaction.identifiant());
            } catch (const ErreurCloud&) {
                // The function's failure is what the caller must see; the backend drops the transaction
                // anyway.
            }
            std::rethrow_exception(echecFonction);
        }
        try {
            co_await client.valider(transaction.ecritures(), transaction.identifiant());
            co_return;
        } catch (const ErreurCloud& e) {
            // "aborted" on attempts 1 to 4 loops again; on the fifth, or with another code, the
            // error reaches the caller.
            if (e.code() != QLatin1String("aborted") || tentative == nombreTentatives) {
                throw;
            }
        }
    }
}
