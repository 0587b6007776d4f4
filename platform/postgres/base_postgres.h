#pragma once

#include <memory>

#include <QByteArray>
#include <QHash>
#include <QList>

#include "platform/postgres/base_sql.h"

struct pg_conn;

// A BaseSql on a PostgreSQL database (libpq), from a conninfo ("host=... port=... dbname=..."). The
// store's SQLite statements are translated: "?" and "?NNN" become "$N", SQLite's "INDEXED BY" and
// "CROSS JOIN" become plain joins (PostgreSQL plans them itself), and in scripts the column types
// become PostgreSQL's (INTEGER: BIGINT, a key INTEGER PRIMARY KEY: an identity, BLOB: BYTEA, TEXT in
// the "C" collation so that text sorts by bytes as in SQLite). Statements are prepared at their first
// run; rows are read whole in binary form.
class BasePostgres final : public BaseSql
{
public:
    // Throws ErreurPostgres when the connection fails.
    explicit BasePostgres(const QString& conninfo);
    ~BasePostgres() override;
    BasePostgres(const BasePostgres&) = delete;
    BasePostgres& operator=(const BasePostgres&) = delete;

    Moteur moteur() const override { return Moteur::Postgres; }
    void executerScript(const QString& sql) override;
    std::unique_ptr<RequeteSql> preparer(const QString& sql) override;
    RequeteSql& requeteEnCache(const QString& sql) override;
    int versionSchema(const QString& nom) override;
    void definirVersionSchema(const QString& nom, int version) override;
    bool enTransaction() const override;
    void commencer(bool ecrivain) override;
    void validerTransaction() override;
    void annulerTransaction() override;

    // LISTEN: the socket to watch, then the payloads of the notifications received since the last call
    // (throws ErreurPostgres when the connection is lost).
    int descripteur() const;
    bool estConnectee() const;
    QList<QByteArray> notificationsRecues();

    static QByteArray traduireRequete(const QString& sql);
    static QByteArray traduireScript(const QString& sql);

private:
    // A statement in PostgreSQL's own dialect, sent as written.
    void executerTel(const char* sql);

    pg_conn* m_conn = nullptr;
    int m_numero = 0;
    QHash<QString, std::shared_ptr<RequeteSql>> m_cache;
};
