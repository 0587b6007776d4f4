#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/sync/operation_rejouee.h"

class AppDatabase;
class Horloge;
class StockageCloud;
struct OperationsEnAttenteTableData;

// Sends the queued operations of one shop and one user to the backend, oldest first, one at a time.
// A request that comes during a run is kept (the last one wins) and run when the current run ends.
//
// Ownership: shared with its runs, which keep it alive until they end; the database, the storage
// client and the clock must outlive it.
class RetryQueueService final : public std::enable_shared_from_this<RetryQueueService>
{
public:
    static inline const QString texteSansGestionnaire = QStringLiteral(
        "En attente : l'envoi de ce type d'opération n'est pas encore possible sur cet appareil.");

    // gestionnaires: the replays of the types that other features own, by type. The clock times the
    // replay's waits.
    RetryQueueService(std::shared_ptr<AppDatabase> database,
                      StockageCloud& stockage,
                      const Horloge& horloge,
                      GestionnairesRejeu gestionnaires);

    // Completes when this run, and the run it may chain, have ended.
    QCoro::Task<> traiterFile(QString boutiqueId, QString uid);
    // Starts a run without waiting for it; its failure is dropped.
    void demarrer(const QString& boutiqueId, const QString& uid);
    // For good: the run going on sends nothing more once its current operation has ended, the run asked
    // meanwhile and any later one do nothing. Called when the container that owns the database and the
    // clock lets the service go, since its runs may outlive it.
    void arreter();

private:
    QCoro::Task<> traiterUneOperation(OperationsEnAttenteTableData operation);
    // True when a modification met a conflict and was not written.
    QCoro::Task<bool> rejouer(OperationsEnAttenteTableData ligne);

    std::shared_ptr<AppDatabase> m_database;
    StockageCloud& m_stockage;
    const Horloge& m_horloge;
    GestionnairesRejeu m_gestionnaires;
    bool m_occupe = false;
    bool m_arrete = false;
    std::optional<std::pair<QString, QString>> m_demande;
};
