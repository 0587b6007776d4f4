/*
 * Builds and runs the SQL that reads, upserts and deletes rows of a table given by name. Table and
 * column names go into the text as quoted identifiers, while values are bound to "?" parameters.
 * UpsertsEnSerie remembers the column list of its last statement, so consecutive rows of the same
 * shape only bind and execute; a different shape goes through the check for required columns and
 * gets new text.
 */
#include "platform/sqlite/acces_table.h"

#include <QStringBuilder>

#include "platform/sqlite/erreur_donnees_invalides.h"

namespace
{

// The quotes let a reserved SQL word serve as a name.
QString ident(const QString& nom)
{
    return QLatin1Char('"') + nom + QLatin1Char('"');
}

} // namespace

QString texteSelection(const QString& table, const QStringList& colonnes)
{
    QStringList noms;
    for (const QString& c : colonnes)
        noms << ident(c);
    return QStringLiteral("SELECT ") + noms.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           ident(table);
}

void lierValeur(RequeteSqlite& requete, int index, const ValeurSql& valeur)
{
    // A text value is text even when empty: NULL comes only from the null alternative.
    if (const auto* texte = std::get_if<QString>(&valeur))
        requete.lierTexteUtf8(index, texte->toUtf8());
    else
        std::visit([&](const auto& v) { requete.lier(index, v); }, valeur);
}

void ecrireUpsert(ConnexionSqlite& connexion,
                  const QString& table,
                  const QString& cle,
                  const QStringList& requises,
                  const std::vector<ValeurColonne>& valeurs)
{
    // A fresh object has no statement yet, so the required columns are checked on each call.
    UpsertsEnSerie(connexion, table, cle, requises).ecrire(valeurs);
}

UpsertsEnSerie::UpsertsEnSerie(ConnexionSqlite& connexion, QString table, QString cle, QStringList requises)
    : m_connexion(connexion)
    , m_table(std::move(table))
    , m_cle(std::move(cle))
    , m_requises(std::move(requises))
{
}

bool UpsertsEnSerie::memesColonnes(const std::vector<ValeurColonne>& valeurs) const
{
    if (!m_requete || qsizetype(valeurs.size()) != m_colonnes.size())
        return false;
    for (qsizetype i = 0; i < m_colonnes.size(); ++i) {
        // Order counts as well as names, because values are bound by position: ("id", "nom") after
        // ("nom", "id") needs another statement.
        if (valeurs[size_t(i)].colonne != m_colonnes[i])
            return false;
    }
    return true;
}

void UpsertsEnSerie::ecrire(const std::vector<ValeurColonne>& valeurs)
{
    if (!memesColonnes(valeurs)) {
        // Starts from all the required columns and strikes out those given; what remains is
        // missing. Rows that reuse the statement skip this, their columns having passed already.
        QStringList manquantes = m_requises;
        for (const ValeurColonne& v : valeurs)
            manquantes.removeAll(v.colonne);
        if (!manquantes.isEmpty()) {
            throw ErreurDonneesInvalides(
                QStringLiteral("Données invalides pour %1 : colonne(s) obligatoire(s) manquante(s) : %2.")
                    .arg(m_table, manquantes.join(QStringLiteral(", "))));
        }
        m_colonnes.clear();
        QStringList colonnes;
        QStringList parametres;
        QStringList miseAJour;
        for (const ValeurColonne& v : valeurs) {
            m_colonnes << v.colonne;
            colonnes << ident(v.colonne);
            parametres << QStringLiteral("?");
            if (v.colonne != m_cle)
                miseAJour << ident(v.colonne) + QStringLiteral(" = excluded.") + ident(v.colonne);
        }
        // A row holding only its key has nothing to update, and an empty SET would not be valid
        // SQL. With key "id" and columns "id", "nom", the text ends in ON CONFLICT("id") DO UPDATE
        // SET "nom" = excluded."nom".
        const QString conflit =
            miseAJour.isEmpty() ? QStringLiteral(" DO NOTHING")
                                : QStringLiteral(" DO UPDATE SET ") + miseAJour.join(QStringLiteral(", "));
        // The statement belongs to the connection's cache; only its address is kept, so the
        // connection must outlive this object.
        m_requete = &m_connexion.requeteEnCache(
            QStringLiteral("INSERT INTO ") + ident(m_table) + QStringLiteral(" (") +
            colonnes.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
            parametres.join(QStringLiteral(", ")) + QStringLiteral(") ON CONFLICT(") + ident(m_cle) +
            QLatin1Char(')') + conflit);
    }
    int i = 0;
    // SQLite numbers parameters from 1, hence the increment before use.
    for (const ValeurColonne& v : valeurs)
        lierValeur(*m_requete, ++i, v.valeur);
    m_requete->executer();
}

int supprimerParCle(ConnexionSqlite& connexion,
                    const QString& table,
                    const QString& cle,
                    const QString& valeur)
{
    RequeteSqlite& r =
        connexion.requeteEnCache(QStringLiteral("DELETE FROM ") + ident(table) + QStringLiteral(" WHERE ") +
                                 ident(cle) + QStringLiteral(" = ?"));
    r.lier(1, valeur);
    return r.executer();
}

QCoro::Task<int> supprimerLigne(TravailleurSqlite& travailleur, QString table, QString cle, QString valeur)
{
    // This is not itself a coroutine, so its parameters end when it returns; the lambda carries
    // its own copies to the worker.
    return travailleur.executer<int>(
        [table, cle, valeur](ConnexionSqlite& c) { return supprimerParCle(c, table, cle, valeur); });
}
