/*
 * Puts an SQLite connection behind the BaseSql interface, passing the SQL on unchanged. Statements
 * come from ConnexionSqlite and are wrapped in RequeteSqliteAdaptee, which forwards each call to
 * the RequeteSqlite it owns. Cached statements are shared by text and belong to the connection, so
 * they are released before it. Schema versions and transactions go directly to the connection.
 */
#include "platform/postgres/base_sqlite.h"

#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/requete_sqlite.h"

namespace
{

class RequeteSqliteAdaptee final : public RequeteSql
{
public:
    explicit RequeteSqliteAdaptee(RequeteSqlite requete)
        : m_r(std::move(requete))
    {
    }

    void lierNul(int index) override { m_r.lier(index, nullptr); }
    void lierEntier(int index, qint64 valeur) override { m_r.lier(index, valeur); }
    void lierTexte(int index, const QString& texte) override { m_r.lier(index, texte); }
    void lierTexteUtf8(int index, const QByteArray& utf8) override { m_r.lierTexteUtf8(index, utf8); }
    void lierOctets(int index, const QByteArray& octets) override { m_r.lierOctets(index, octets); }
    bool etape() override { return m_r.etape(); }
    int executer() override { return m_r.executer(); }
    void reinitialiser() override { m_r.reinitialiser(); }
    void effacer() override { m_r.effacer(); }
    bool estNul(int colonne) const override { return m_r.estNul(colonne); }
    qint64 entier(int colonne) const override { return m_r.entier(colonne); }
    QString texte(int colonne) const override { return m_r.texte(colonne); }
    QByteArrayView vueTexteUtf8(int colonne) const override { return m_r.vueTexteUtf8(colonne); }
    QByteArray octets(int colonne) const override { return m_r.octets(colonne); }

private:
    RequeteSqlite m_r;
};

} // namespace

// The caller keeps ownership, and the connection must outlive this object.
BaseSqlite::BaseSqlite(ConnexionSqlite& connexion)
    : m_connexion(connexion)
{
}

// m_propre is initialised first, as declared, so the reference binds to the connection it now
// owns.
BaseSqlite::BaseSqlite(std::unique_ptr<ConnexionSqlite> connexion)
    : m_propre(std::move(connexion))
    , m_connexion(*m_propre)
{
}

BaseSqlite::~BaseSqlite()
{
    m_cache.clear(); // before the connection they belong to
}

void BaseSqlite::executerScript(const QString& sql)
{
    m_connexion.executerScript(sql);
}

std::unique_ptr<RequeteSql> BaseSqlite::preparer(const QString& sql)
{
    return std::make_unique<RequeteSqliteAdaptee>(m_connexion.preparer(sql));
}

// Each call clears the shared statement, so rows and values from an earlier use of the same text
// are lost.
RequeteSql& BaseSqlite::requeteEnCache(const QString& sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end())
        it = m_cache.insert(sql, std::make_shared<RequeteSqliteAdaptee>(m_connexion.preparer(sql)));
    RequeteSql& r = **it;
    r.effacer();
    return r;
}

// The name is ignored: a file holds a single version, so two schemas in one file would share it.
int BaseSqlite::versionSchema(const QString&)
{
    return m_connexion.versionUtilisateur();
}

void BaseSqlite::definirVersionSchema(const QString&, int version)
{
    m_connexion.definirVersionUtilisateur(version);
}

bool BaseSqlite::enTransaction() const
{
    return m_connexion.enTransaction();
}

// A writer takes its lock at BEGIN, so it meets a competing writer here rather than at its first
// write.
void BaseSqlite::commencer(bool ecrivain)
{
    if (ecrivain) {
        m_connexion.executerScript(QStringLiteral("BEGIN IMMEDIATE;"));
        return;
    }
    // A reader's snapshot is taken by its first read of the file.
    m_connexion.executerScript(QStringLiteral("BEGIN DEFERRED;"));
    // BEGIN DEFERRED reads nothing by itself; this query does the first read, and running it to
    // completion leaves no statement open.
    requeteEnCache(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1")).executer();
}

void BaseSqlite::validerTransaction()
{
    m_connexion.executerScript(QStringLiteral("COMMIT;"));
}

void BaseSqlite::annulerTransaction()
{
    m_connexion.executerScript(QStringLiteral("ROLLBACK;"));
}
