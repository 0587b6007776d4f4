#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "backend/store/flux_modifications.h"

class BasePostgres;
class BaseSql;
class QSocketNotifier;
class QTimer;

// The change feed between the servers that share one PostgreSQL database. Each commit writes itself
// into the table modifications_publiees, in its own transaction, and notifies its row's number on the
// channel talvo_modifications; PostgreSQL delivers the notifications once the commit is durable, in
// commit order, to every server listening. Each server reads the rows the others wrote and publishes
// them on its own feed (its listeners and triggers). Rows older than dureeConservationMs are removed.
// Lives on the store's thread (its notifications are read by that thread's event loop).
class RelaisModifications final
{
public:
    using Reception = std::function<void(const ValidationPubliee&)>;
    static constexpr qint64 dureeConservationMs = 10 * 60 * 1000;

    // Creates the table when missing.
    static void preparerSchema(BaseSql& base);
    // Inside the commit's transaction.
    static void publier(BaseSql& base, const QString& serveur, const ValidationPubliee& validation);

    // serveur: this server's own name (its commits are not received again). Throws ErreurPostgres.
    RelaisModifications(const QString& conninfo, QString serveur, Reception reception);
    ~RelaisModifications();
    RelaisModifications(const RelaisModifications&) = delete;
    RelaisModifications& operator=(const RelaisModifications&) = delete;

private:
    void lire();
    void purger();

    std::unique_ptr<BasePostgres> m_base;
    QString m_serveur;
    Reception m_reception;
    std::unique_ptr<QSocketNotifier> m_notificateur;
    std::unique_ptr<QTimer> m_purge;
};
