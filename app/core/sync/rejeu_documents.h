#pragma once

#include <qcoro/qcorotask.h>

class AppDatabase;
struct OperationRejouee;

// Replay of the offline-aware creations and modifications of the shop's documents.
namespace RejeuDocuments
{
// Writes the document; a creation under a new id then removes the temporary cached row. The database
// must outlive the task (the queue's run holds it).
QCoro::Task<> rejouerCreation(OperationRejouee operation, const AppDatabase& database);

enum class IssueModification {
    Ecrite,
    Conflit, // the conflict is recorded; the queue row waits for its resolution
};
// Checks the document's modification time on the server first. A document that already holds the
// queued fields (a previous send landed) counts as written.
QCoro::Task<IssueModification> rejouerModification(OperationRejouee operation);
} // namespace RejeuDocuments
