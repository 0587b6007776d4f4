/*
 * Declares the SQLite engine, which works on a connection either borrowed or owned and reaches it
 * through one reference in both cases.
 */
#pragma once

#include <memory>

#include <QHash>

#include "platform/postgres/base_sql.h"

class ConnexionSqlite;

// A BaseSql over an SQLite connection: the statements are SQLite's own.
class BaseSqlite final : public BaseSql
{
public:
    explicit BaseSqlite(ConnexionSqlite& connexion);
    explicit BaseSqlite(std::unique_ptr<ConnexionSqlite> connexion); // owned
    ~BaseSqlite() override;

    Moteur moteur() const override { return Moteur::Sqlite; }
    void executerScript(const QString& sql) override;
    std::unique_ptr<RequeteSql> preparer(const QString& sql) override;
    RequeteSql& requeteEnCache(const QString& sql) override;
    int versionSchema(const QString& nom) override;
    void definirVersionSchema(const QString& nom, int version) override;
    bool enTransaction() const override;
    void commencer(bool ecrivain) override;
    void validerTransaction() override;
    void annulerTransaction() override;

    ConnexionSqlite& connexion() { return m_connexion; }

private:
    // Null for a borrowed connection. It must stay declared before m_connexion, whose initialiser
    // dereferences it.
    std::unique_ptr<ConnexionSqlite> m_propre;
    ConnexionSqlite& m_connexion;
    // Shared pointers because QHash needs copyable values; references handed out survive a rehash.
    QHash<QString, std::shared_ptr<RequeteSql>> m_cache;
};
