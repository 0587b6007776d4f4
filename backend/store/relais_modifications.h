#pragma once

#include <functional>
#include <memory>
#include <set>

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
// When the listening connection is lost, it connects again and reads, by number, the rows it has not
// received since it started, so that no commit is missed or published twice. Lives on the store's
// thread (its notifications are read by that thread's event loop).
class RelaisModifications final
{
public:
    using Reception = std::function<void(const ValidationPubliee&)>;
    static constexpr qint64 dureeConservationMs = 10 * 60 * 1000;
    static constexpr int delaiReconnexionMs = 500;
    // The listening connection's application_name in pg_stat_activity.
    static constexpr QLatin1String nomApplication{"talvo-relais"};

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
    void connecter(); // throws ErreurPostgres
    void reconnecter();
    void perdre(const std::exception& e);
    void lire();
    // Publishes the row once, when another server wrote it.
    void recevoir(qint64 numero, const QString& serveur, const QByteArray& contenu);
    void rattraper();
    void purger();

    QString m_conninfo;
    std::unique_ptr<BasePostgres> m_base; // none while disconnected
    QString m_serveur;
    Reception m_reception;
    std::unique_ptr<QSocketNotifier> m_notificateur;
    std::unique_ptr<QTimer> m_purge;
    std::unique_ptr<QTimer> m_reconnexion;
    qint64 m_plancher = 0;    // rows up to this number were there before this server started
    std::set<qint64> m_recus; // the other servers' rows received, above m_plancher
};
