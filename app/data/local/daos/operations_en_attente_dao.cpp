/*
 * Stores operations waiting to be sent and follows them through their states. A row is added after
 * a check of its type and payload, listed oldest first for sending, then moved between states or
 * deleted by id. The watched queries name the queue table, so they follow those same writes.
 * Statements run as jobs on the database's worker, except marquerOperationsInterrompues, which
 * works directly on the connection it is given.
 */
#include "app/data/local/daos/operations_en_attente_dao.h"

#include <nlohmann/json.hpp>

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "platform/sqlite/acces_table.h"
#include "platform/sqlite/erreur_donnees_invalides.h"

namespace
{

const QString& nomTable()
{
    return OperationsEnAttenteTable::description().nom;
}

// The column list comes from the same description whose lire() decodes the rows, which keeps the
// SELECT and the reader together when columns change.
QString selection()
{
    const auto& d = OperationsEnAttenteTable::description();
    return texteSelection(d.nom, d.colonnes);
}

// Stored in message_erreur by marquerOperationsInterrompues. The state en_cours does not tell
// whether the backend had already applied the operation, hence the advice to check first.
const QString messageInterrompue = QStringLiteral(
    "Opération interrompue : l'application s'est arrêtée pendant son envoi. Elle a peut-être déjà été "
    "appliquée : vérifiez avant de la relancer.");

// Throws ErreurDonneesInvalides for a type outside the list or a payload that is not an object: {}
// passes, while [1] is valid JSON but refused. The fields that each type expects are not checked.
void verifierOperation(const QString& type, const QString& payloadJson)
{
    if (!TypeOperationEnAttente::tous().contains(type))
        throw ErreurDonneesInvalides(QStringLiteral("Type d'opération inconnu : « %1 ».").arg(type));
    // The last argument turns parse exceptions off: malformed text comes back as a discarded
    // value, which the next test catches.
    const auto payload = nlohmann::json::parse(payloadJson.toStdString(), nullptr, false);
    if (payload.is_discarded() || !payload.is_object()) {
        throw ErreurDonneesInvalides(
            QStringLiteral("Le contenu de l'opération « %1 » n'est pas un objet JSON.").arg(type));
    }
}

} // namespace

OperationsEnAttenteDao::OperationsEnAttenteDao(AppDatabase& database)
    : m_database(database)
{
}

// The creation time and the user are read before the job is handed to the worker, so the row
// describes the moment of the call, not the moment when the job runs.
QCoro::Task<qint64> OperationsEnAttenteDao::ajouterOperation(const QString& appareilId,
                                                             const QString& boutiqueId,
                                                             const QString& payloadJson,
                                                             const QString& type) const
{
    // Whole seconds: two operations added within the same second get equal dates, which is why
    // listerEnAttenteFifo also sorts by id.
    const qint64 dateCreation = m_database.maintenant().toSecsSinceEpoch();
    const std::optional<QString> uid = m_database.lireUidCourant();
    return m_database.travailleur().executer<qint64>(
        [appareilId, boutiqueId, payloadJson, type, dateCreation, uid](ConnexionSqlite& c) {
            // Checked before the INSERT is even prepared, so a refused operation leaves no row.
            verifierOperation(type, payloadJson);
            // Neither statut nor message_erreur is listed, so both take the defaults declared by
            // the table.
            RequeteSqlite& r = c.requeteEnCache(QStringLiteral(
                "INSERT INTO \"operations_en_attente_table\" (\"boutique_id\", \"type\", \"payload_json\", "
                "\"date_creation\", \"appareil_id\", \"utilisateur_uid\") VALUES (?, ?, ?, ?, ?, ?)"));
            r.lierTout(boutiqueId, type, payloadJson, dateCreation, appareilId, uid);
            r.executer();
            // Read in the same job as the INSERT, before another insert on this connection can
            // replace it.
            return c.dernierIdInsere();
        });
}

// Rows dated 100 with id 7, 100 with id 5 and 99 with id 9 come out as 9, 5, 7. Rows in echec or
// conflit stay out until their state is set back to en_attente.
QCoro::Task<QList<OperationsEnAttenteTableData>>
OperationsEnAttenteDao::listerEnAttenteFifo(const QString& boutiqueId,
                                            const std::optional<QString>& uid) const
{
    return m_database.travailleur().executer<QList<Operation>>([boutiqueId, uid](ConnexionSqlite& c) {
        // With a NULL uid the equality is never true in SQL, so just the rows without a user are
        // returned.
        RequeteSqlite& r = c.requeteEnCache(
            selection() + QStringLiteral(" WHERE \"boutique_id\" = ? AND \"statut\" = 'en_attente' AND "
                                         "(\"utilisateur_uid\" IS NULL OR \"utilisateur_uid\" = ?) "
                                         "ORDER BY \"date_creation\" ASC, \"id\" ASC"));
        r.lierTout(boutiqueId, uid);
        QList<Operation> lignes;
        while (r.etape())
            lignes.append(OperationsEnAttenteTable::description().lire(r, 0));
        return lignes;
    });
}

// An unknown state throws before the UPDATE. The message is overwritten on each call, so an old
// error does not survive a change of state unless it is passed again.
QCoro::Task<int> OperationsEnAttenteDao::mettreAJourStatut(qint64 id,
                                                           const QString& statut,
                                                           const std::optional<QString>& messageErreur) const
{
    return m_database.travailleur().executer<int>([id, statut, messageErreur](ConnexionSqlite& c) {
        if (!StatutOperationEnAttente::tous().contains(statut))
            throw ErreurDonneesInvalides(QStringLiteral("État d'opération inconnu : « %1 ».").arg(statut));
        RequeteSqlite& r =
            c.requeteEnCache(QStringLiteral("UPDATE \"operations_en_attente_table\" SET \"statut\" = ?, "
                                            "\"message_erreur\" = ? WHERE \"id\" = ?"));
        r.lierTout(statut, messageErreur, id);
        return r.executer();
    });
}

QCoro::Task<int> OperationsEnAttenteDao::supprimerOperation(qint64 id) const
{
    return m_database.travailleur().executer<int>([id](ConnexionSqlite& c) {
        RequeteSqlite& r =
            c.requeteEnCache(QStringLiteral("DELETE FROM \"operations_en_attente_table\" WHERE \"id\" = ?"));
        r.lier(1, id);
        return r.executer();
    });
}

// The job captures the shop id by value because it runs again after later writes, long after this
// call has returned.
Flux<int> OperationsEnAttenteDao::compterOperationsVisibles(const QString& boutiqueId) const
{
    return requeteSurveillee<int>(m_database.travailleur(), {nomTable()}, [boutiqueId](ConnexionSqlite& c) {
        // Excludes en_cours, where ecouterOperationsVisibles lists the other three states by name.
        // Both select the same rows for the four known states; a fifth would be counted here but
        // not listed there, so change the two together.
        RequeteSqlite& r =
            c.requeteEnCache(QStringLiteral("SELECT COUNT(*) FROM \"operations_en_attente_table\" WHERE "
                                            "\"boutique_id\" = ? AND \"statut\" <> 'en_cours'"));
        // Parameters are numbered from 1, result columns from 0.
        r.lier(1, boutiqueId);
        const int nombre = r.etape() ? static_cast<int>(r.entier(0)) : 0;
        // One step leaves the cached statement standing on its row; the reset ends the read, which
        // would otherwise stay open after the job. The loops elsewhere step until no row is left
        // instead.
        r.reinitialiser();
        return nombre;
    });
}

Flux<QList<OperationsEnAttenteTableData>>
OperationsEnAttenteDao::ecouterOperationsVisibles(const QString& boutiqueId) const
{
    return requeteSurveillee<QList<Operation>>(
        m_database.travailleur(), {nomTable()}, [boutiqueId](ConnexionSqlite& c) {
            RequeteSqlite& r = c.requeteEnCache(
                selection() +
                QStringLiteral(
                    " WHERE \"boutique_id\" = ? AND \"statut\" IN ('en_attente', 'echec', 'conflit')"));
            r.lier(1, boutiqueId);
            QList<Operation> lignes;
            while (r.etape())
                lignes.append(OperationsEnAttenteTable::description().lire(r, 0));
            return lignes;
        });
}

// Unlike the visible rows, these include en_cours and leave out echec and conflit: the operations
// of that type whose outcome is still open.
Flux<QList<OperationsEnAttenteTableData>>
OperationsEnAttenteDao::ecouterOperationsEnCoursDeType(const QString& boutiqueId, const QString& type) const
{
    return requeteSurveillee<QList<Operation>>(
        m_database.travailleur(), {nomTable()}, [boutiqueId, type](ConnexionSqlite& c) {
            RequeteSqlite& r = c.requeteEnCache(
                selection() +
                QStringLiteral(
                    " WHERE \"boutique_id\" = ? AND \"type\" = ? AND \"statut\" IN ('en_attente', 'en_cours')"
                    " ORDER BY \"id\""));
            r.lier(1, boutiqueId);
            r.lier(2, type);
            QList<Operation> lignes;
            while (r.etape())
                lignes.append(OperationsEnAttenteTable::description().lire(r, 0));
            return lignes;
        });
}

// Gives an empty optional once the row is gone, for instance after supprimerOperation.
Flux<std::optional<OperationsEnAttenteTableData>>
OperationsEnAttenteDao::ecouterOperationParId(qint64 id) const
{
    return requeteSurveillee<std::optional<Operation>>(
        m_database.travailleur(), {nomTable()}, [id](ConnexionSqlite& c) {
            RequeteSqlite& r = c.requeteEnCache(selection() + QStringLiteral(" WHERE \"id\" = ?"));
            r.lier(1, id);
            std::optional<Operation> ligne;
            if (r.etape()) {
                ligne = OperationsEnAttenteTable::description().lire(r, 0);
                // The row is already copied into ligne, so the statement can be reset before
                // returning.
                r.reinitialiser();
            }
            return ligne;
        });
}

Flux<std::optional<OperationsEnAttenteTableData>>
OperationsEnAttenteDao::ecouterCreationPourDocument(const QString& boutiqueId,
                                                    const QString& documentId) const
{
    return ecouterPremierContenant(boutiqueId, TypeOperationEnAttente::creationDocument, documentId);
}

Flux<std::optional<OperationsEnAttenteTableData>>
OperationsEnAttenteDao::ecouterModificationPourDocument(const QString& boutiqueId,
                                                        const QString& documentId) const
{
    return ecouterPremierContenant(boutiqueId, TypeOperationEnAttente::modificationDocument, documentId);
}

Flux<std::optional<OperationsEnAttenteTableData>>
OperationsEnAttenteDao::ecouterValidationInventairePourId(const QString& boutiqueId,
                                                          const QString& inventaireId) const
{
    return ecouterPremierContenant(boutiqueId, TypeOperationEnAttente::validationInventaire, inventaireId);
}

// For the id D1 the text searched includes the quotes, so a payload holding "D12" does not match.
Flux<std::optional<OperationsEnAttenteTableData>>
OperationsEnAttenteDao::ecouterSignaturePourDocument(const QString& boutiqueId,
                                                     const QString& documentId) const
{
    // Quoted: the id as a whole JSON text, not the start of a longer one.
    return ecouterPremierContenant(boutiqueId, TypeOperationEnAttente::ajoutSignature,
                                   QLatin1Char('"') + documentId + QLatin1Char('"'));
}

// Shared by the four searches by document or inventory, which differ in the type and the text they
// pass. The state is not filtered, so failed and conflicting rows are found too.
Flux<std::optional<OperationsEnAttenteTableData>> OperationsEnAttenteDao::ecouterPremierContenant(
    const QString& boutiqueId, const QString& type, const QString& texte) const
{
    // instr() looks for the text as it is: no wildcard in it counts, and case matters as in ids.
    return requeteSurveillee<std::optional<
        Operation>>(m_database.travailleur(), {nomTable()}, [boutiqueId, type, texte](ConnexionSqlite& c) {
        // instr() gives a position counted from 1, and 0 when the text is absent. Without an ORDER
        // BY, SQLite chooses which row is returned if several match.
        RequeteSqlite& r = c.requeteEnCache(
            selection() +
            QStringLiteral(
                " WHERE \"boutique_id\" = ? AND \"type\" = ? AND instr(\"payload_json\", ?) > 0 LIMIT 1"));
        r.lierTout(boutiqueId, type, texte);
        std::optional<Operation> ligne;
        if (r.etape()) {
            ligne = OperationsEnAttenteTable::description().lire(r, 0);
            r.reinitialiser();
        }
        return ligne;
    });
}

// Must run before any sending starts, as it cannot tell a live en_cours row from one left by a
// stopped run. In echec the rows become visible again, yet listerEnAttenteFifo does not pick them
// up, so nothing is sent twice without a new decision.
void OperationsEnAttenteDao::marquerOperationsInterrompues(ConnexionSqlite& connexion)
{
    // Prepared as a local statement, released on return, rather than kept in the connection's
    // cache.
    RequeteSqlite r = connexion.preparer(QStringLiteral(
        "UPDATE \"operations_en_attente_table\" SET \"statut\" = 'echec', \"message_erreur\" = ? "
        "WHERE \"statut\" = 'en_cours'"));
    r.lier(1, messageInterrompue);
    r.executer();
}
