/*
 * Keeps the answers of applied operations in one SQLite table, reached through cached statements
 * of a shared connection. The constructor creates the table, so it has to run before any other
 * use. A caller looks an operation up with reponse and, when nothing comes back, applies it and
 * records its answer with enregistrer.
 */
#include "backend/store/operations_appliquees.h"

#include "platform/postgres/base_sql.h"

OperationsAppliquees::OperationsAppliquees(BaseSql& connexion)
    : m_connexion(connexion)
{
    m_connexion.executerScript(QStringLiteral("CREATE TABLE IF NOT EXISTS operations_appliquees ("
                                              "  projet TEXT NOT NULL,"
                                              "  appelant TEXT NOT NULL,"
                                              "  id TEXT NOT NULL,"
                                              "  reponse BLOB NOT NULL,"
                                              "  date_us INTEGER NOT NULL,"
                                              "  PRIMARY KEY (projet, appelant, id));"));
}

std::optional<QByteArray>
OperationsAppliquees::reponse(const QString& projet, const QString& appelant, const QString& id)
{
    RequeteSql& r = m_connexion.requeteEnCache(QStringLiteral(
        "SELECT reponse FROM operations_appliquees WHERE projet = ? AND appelant = ? AND id = ?"));
    r.lierTout(projet, appelant, id);
    if (!r.etape())
        return std::nullopt;
    // The bytes are taken before the reset, after which SQLite no longer guarantees a row's column
    // data.
    QByteArray octets = r.octets(0);
    r.reinitialiser();
    return octets;
}

void OperationsAppliquees::enregistrer(const QString& projet,
                                       const QString& appelant,
                                       const QString& id,
                                       const QByteArray& reponse,
                                       qint64 dateUs)
{
    // A plain INSERT, so the primary key rejects a repeated operation instead of replacing its
    // answer.
    RequeteSql& r = m_connexion.requeteEnCache(QStringLiteral(
        "INSERT INTO operations_appliquees (projet, appelant, id, reponse, date_us) VALUES (?, ?, ?, ?, ?)"));
    r.lierTout(projet, appelant, id);
    r.lierOctets(4, reponse);
    r.lier(5, dateUs);
    r.executer();
}

// Removes the rows of all callers in the project.
void OperationsAppliquees::viderProjet(const QString& projet)
{
    RequeteSql& r =
        m_connexion.requeteEnCache(QStringLiteral("DELETE FROM operations_appliquees WHERE projet = ?"));
    r.lierTout(projet);
    r.executer();
}
