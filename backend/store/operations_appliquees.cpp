#include "backend/store/operations_appliquees.h"

#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/requete_sqlite.h"

OperationsAppliquees::OperationsAppliquees(ConnexionSqlite& connexion)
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
    RequeteSqlite& r = m_connexion.requeteEnCache(QStringLiteral(
        "SELECT reponse FROM operations_appliquees WHERE projet = ? AND appelant = ? AND id = ?"));
    r.lierTout(projet, appelant, id);
    if (!r.etape())
        return std::nullopt;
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
    RequeteSqlite& r = m_connexion.requeteEnCache(QStringLiteral(
        "INSERT INTO operations_appliquees (projet, appelant, id, reponse, date_us) VALUES (?, ?, ?, ?, ?)"));
    r.lier(1, projet).lier(2, appelant).lier(3, id).lierOctets(4, reponse).lier(5, dateUs);
    r.executer();
}

void OperationsAppliquees::viderProjet(const QString& projet)
{
    RequeteSqlite& r =
        m_connexion.requeteEnCache(QStringLiteral("DELETE FROM operations_appliquees WHERE projet = ?"));
    r.lierTout(projet);
    r.executer();
}
