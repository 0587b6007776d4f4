#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/local/tables/operations_en_attente_table.h"
#include "platform/state/flux.h"

class AppDatabase;
class ConnexionSqlite;

// The pending-operations queue. Writers build the payload (JSON text of one object, in the form of its
// type) and hand it over as it is; every statement is answered by the cache's worker, and every watched
// stream is given again after each write to the queue table.
class OperationsEnAttenteDao final
{
public:
    using Operation = OperationsEnAttenteTableData;

    explicit OperationsEnAttenteDao(AppDatabase& database);

    // A new row, stamped now with the uid of the user signed in now (none when nobody is): its id.
    // An unknown type or a payload that is not a JSON object is refused; nothing is stored.
    QCoro::Task<qint64> ajouterOperation(const QString& appareilId,
                                         const QString& boutiqueId,
                                         const QString& payloadJson,
                                         const QString& type) const;
    // The shop's waiting rows of this user and those without a user, oldest first (then by id).
    QCoro::Task<QList<Operation>> listerEnAttenteFifo(const QString& boutiqueId,
                                                      const std::optional<QString>& uid) const;
    // Writes the state and the message together; no message clears it.
    QCoro::Task<int> mettreAJourStatut(qint64 id,
                                       const QString& statut,
                                       const std::optional<QString>& messageErreur = std::nullopt) const;
    QCoro::Task<int> supprimerOperation(qint64 id) const;

    // The shop's rows that are not being sent.
    Flux<int> compterOperationsVisibles(const QString& boutiqueId) const;
    // Those rows themselves, in the table's own order.
    Flux<QList<Operation>> ecouterOperationsVisibles(const QString& boutiqueId) const;
    Flux<std::optional<Operation>> ecouterOperationParId(qint64 id) const;
    // The shop's rows of that type waiting or being sent, by id.
    Flux<QList<Operation>> ecouterOperationsEnCoursDeType(const QString& boutiqueId,
                                                          const QString& type) const;
    // The first row of the shop, of that type, whose payload holds the id as text anywhere.
    Flux<std::optional<Operation>> ecouterCreationPourDocument(const QString& boutiqueId,
                                                               const QString& documentId) const;
    Flux<std::optional<Operation>> ecouterModificationPourDocument(const QString& boutiqueId,
                                                                   const QString& documentId) const;
    Flux<std::optional<Operation>> ecouterValidationInventairePourId(const QString& boutiqueId,
                                                                     const QString& inventaireId) const;
    // The first queued signature of the shop for that document.
    Flux<std::optional<Operation>> ecouterSignaturePourDocument(const QString& boutiqueId,
                                                                const QString& documentId) const;

    // Run when the cache opens: a row still being sent belongs to a run that stopped; it goes to
    // `echec`, with a message saying that it may already have been applied.
    static void marquerOperationsInterrompues(ConnexionSqlite& connexion);

private:
    Flux<std::optional<Operation>>
    ecouterPremierContenant(const QString& boutiqueId, const QString& type, const QString& texte) const;

    AppDatabase& m_database;
};
