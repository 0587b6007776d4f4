/*
 * Empties the queue of one shop and one user by replaying its rows in turn. A run lists the
 * waiting rows once, marks a row as in progress, dispatches it on its type to a built-in replay or
 * to a handler given at construction, then deletes it or records a conflict or a failure on it.
 * m_occupe allows one run at a time, and m_demande holds the request to chain after it. A replay
 * that fails does not stop the rows behind it, whereas arreter or a change of user does.
 */
#include "app/core/sync/retry_queue_service.h"

#include "app/core/sync/conflit_sync.h"
#include "app/core/sync/erreur_rejeu.h"
#include "app/core/sync/identifiants_rejeu.h"
#include "app/core/sync/rejeu_documents.h"
#include "app/core/sync/rejeu_operations.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/json_texte.h"

namespace
{

namespace Type = TypeOperationEnAttente;
namespace Statut = StatutOperationEnAttente;

// The types replayed here; the others of the queue need a feature's handler.
const QStringList typesIntegres = {
    Type::entreeRapide,   Type::sortieStock,    Type::reception,        Type::validationInventaire,
    Type::ajoutSignature, Type::transfertIntra, Type::creationDocument, Type::modificationDocument};

// Turns a stored row into what the replays take. A payload that is JSON but not an object throws
// here, before anything is sent, and the caller records the failure on the row.
OperationRejouee operationRejouee(const OperationsEnAttenteTableData& ligne)
{
    const Valeur payload = depuisJsonTexte(ligne.payloadJson.toUtf8());
    if (!payload.estCarte())
        throw ErreurRejeu(QStringLiteral("Le contenu de l'opération n'est pas un objet."));
    return {ligne.boutiqueId, ligne.appareilId, payload.carte(), IdentifiantsRejeu::idOperation(ligne)};
}

} // namespace

RetryQueueService::RetryQueueService(std::shared_ptr<AppDatabase> database,
                                     StockageCloud& stockage,
                                     const Horloge& horloge,
                                     GestionnairesRejeu gestionnaires)
    : m_database(std::move(database))
    , m_stockage(stockage)
    , m_horloge(horloge)
    , m_gestionnaires(std::move(gestionnaires))
{
}

QCoro::Task<> RetryQueueService::traiterFile(QString boutiqueId, QString uid)
{
    // Keeps the object alive across the co_awaits below, even if its owner drops it during the
    // run.
    const auto garde = shared_from_this();
    if (m_arrete)
        co_return;
    if (m_occupe) {
        // Each new request overwrites the previous one: with a run going on, requests for shop B
        // then shop C leave only C to run.
        m_demande = std::make_pair(std::move(boutiqueId), std::move(uid));
        co_return;
    }
    // No co_await stands between the test of m_occupe and this line, so another call on the same
    // thread cannot slip in between.
    m_occupe = true;
    try {
        // Read once per run: a row queued after this point waits for the next request.
        const QList<OperationsEnAttenteTableData> operations =
            co_await m_database->operationsEnAttenteDao().listerEnAttenteFifo(boutiqueId, uid);
        for (const OperationsEnAttenteTableData& operation : operations) {
            // Tested again before each row because the user may change, or the service be stopped,
            // while the previous one is awaited. The rows left over keep their waiting status.
            if (m_arrete || m_database->lireUidCourant() != uid)
                break;
            // A row that names no user is replayed for the current one; a row of someone else is
            // left untouched.
            if (operation.utilisateurUid && *operation.utilisateurUid != uid)
                continue;
            co_await traiterUneOperation(operation);
        }
    } catch (...) {
        // Without this reset every later request would be stored as pending and never run.
        m_occupe = false;
        throw;
    }
    m_occupe = false;
    // The order matters: m_occupe must already be false, or the chained call would only store
    // itself again, and m_demande is emptied first so that the chained run does not find the same
    // request at its end.
    if (const auto demande = std::exchange(m_demande, std::nullopt))
        co_await traiterFile(demande->first, demande->second);
}

void RetryQueueService::arreter()
{
    m_arrete = true;
    m_demande.reset();
}

void RetryQueueService::demarrer(const QString& boutiqueId, const QString& uid)
{
    lancerDetache(traiterFile(boutiqueId, uid));
}

QCoro::Task<> RetryQueueService::traiterUneOperation(OperationsEnAttenteTableData operation)
{
    const OperationsEnAttenteDao& dao = m_database->operationsEnAttenteDao();
    // A known type that nothing here can replay is not a failure and keeps waiting. An unknown
    // type passes this test on purpose, since rejouer throws for it and the row ends as failed.
    if (Type::tous().contains(operation.type) && !typesIntegres.contains(operation.type) &&
        !m_gestionnaires.contains(operation.type)) {
        // The reason is written once; later runs find it already on the row and skip the write.
        if (operation.messageErreur != texteSansGestionnaire)
            co_await dao.mettreAJourStatut(operation.id, Statut::enAttente, texteSansGestionnaire);
        co_return;
    }
    co_await dao.mettreAJourStatut(operation.id, Statut::enCours);
    // C++ forbids co_await inside a catch block, so the exception is carried out of it and the
    // status is written afterwards.
    std::exception_ptr erreur;
    try {
        const bool conflit = co_await rejouer(operation);
        if (conflit)
            co_await dao.mettreAJourStatut(operation.id, Statut::conflit, ConflitSync::texteConflit);
        else
            co_await dao.supprimerOperation(operation.id);
    } catch (...) {
        erreur = std::current_exception();
    }
    // Whatever the cause, network included: only "Relancer" puts the row back in the queue.
    if (erreur)
        co_await dao.mettreAJourStatut(operation.id, Statut::echec, texteEchecRejeu(erreur));
}

QCoro::Task<bool> RetryQueueService::rejouer(OperationsEnAttenteTableData ligne)
{
    const QString& type = ligne.type;
    const auto gestionnaire = m_gestionnaires.constFind(type);
    // This test also guarantees that the last branch below, reached only by types that are not
    // built in, dereferences a valid handler.
    if (!typesIntegres.contains(type) && gestionnaire == m_gestionnaires.constEnd())
        throw ErreurRejeu(QStringLiteral("Type d'opération inconnu : ") + type);
    OperationRejouee operation = operationRejouee(ligne);
    if (type == Type::entreeRapide)
        co_await RejeuOperations::appelerFonctionStock(QStringLiteral("enregistrerEntreeRapide"),
                                                       std::move(operation));
    else if (type == Type::sortieStock)
        co_await RejeuOperations::appelerFonctionStock(QStringLiteral("enregistrerSortieStock"),
                                                       std::move(operation));
    else if (type == Type::reception)
        co_await RejeuOperations::rejouerReception(std::move(operation));
    else if (type == Type::validationInventaire)
        co_await RejeuOperations::rejouerValidationInventaire(std::move(operation), m_horloge);
    else if (type == Type::ajoutSignature)
        co_await RejeuOperations::rejouerSignature(std::move(operation), m_stockage, m_horloge);
    else if (type == Type::transfertIntra)
        co_await RejeuOperations::appelerFonctionStock(QStringLiteral("enregistrerTransfertIntraBoutique"),
                                                       std::move(operation));
    else if (type == Type::creationDocument)
        co_await RejeuDocuments::rejouerCreation(std::move(operation), *m_database);
    else if (type == Type::modificationDocument) {
        // A modification is the one built-in replay that reports a conflict as a result; the other
        // branches either complete, which counts as sent, or throw.
        const auto issue = co_await RejeuDocuments::rejouerModification(std::move(operation));
        co_return issue == RejeuDocuments::IssueModification::Conflit;
    } else
        co_await (*gestionnaire)(std::move(operation));
    co_return false;
}
