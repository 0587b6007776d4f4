/*
 * Stores accounts, refresh tokens, phone sign-in sessions and outgoing messages in SQL tables. The
 * constructor prepares the schema unless told that it exists; the other methods bind values to
 * cached statements and turn rows into structs. Tokens and sessions are looked up by an empreinte
 * that the caller computes. A phone session can point to its message in the outbox, so the methods
 * that end a session or expire its code also delete that message. Expiry and try limits are not
 * enforced here: the caller gets the numbers and decides.
 */
#include "backend/auth/depot_comptes.h"

#include "platform/postgres/base_sql.h"
#include "platform/postgres/ouverture_base.h"
#include "platform/values/json_texte.h"

namespace
{

// The order is tied to the indexes in lireCompte, so a new column must be added in both places.
// The password's empreinte is reduced to whether it exists, and so never travels inside a Compte.
const QString colonnesCompte = QStringLiteral(
    "uid, email, telephone, nom_affiche, empreinte_mot_de_passe IS NOT NULL, desactive, revendications, "
    "cree_le, derniere_connexion, mot_de_passe_modifie_le, valide_depuis");

// Expects a row selected with colonnesCompte. NULL email, telephone and name come back as empty
// strings, the reverse of ouNul.
Compte lireCompte(const RequeteSql& r)
{
    Compte c;
    c.uid = r.texte(0);
    c.email = r.texteOptionnel(1).value_or(QString());
    c.telephone = r.texteOptionnel(2).value_or(QString());
    c.nomAffiche = r.texteOptionnel(3).value_or(QString());
    c.aMotDePasse = r.entier(4) != 0;
    c.desactive = r.entier(5) != 0;
    c.revendications = depuisJsonTexte(r.texteUtf8(6)).carte();
    c.creeLe = r.entier(7);
    c.derniereConnexion = r.entier(8);
    c.motDePasseModifieLe = r.entier(9);
    c.valideDepuis = r.entier(10);
    return c;
}

// Empty becomes NULL because email and telephone are UNIQUE: many rows may hold NULL, but a second
// empty string would be refused, so two accounts without an email could not coexist.
std::optional<QString> ouNul(const QString& s)
{
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

} // namespace

DepotComptes::DepotComptes(BaseSql& base, Schema schema)
    : m_base(base)
{
    // The caller vouches that the tables are there; neither creation nor the column upgrade runs.
    if (schema == Schema::Existant)
        return;
    creerSchema(m_base, QStringLiteral(R"(
CREATE TABLE IF NOT EXISTS comptes (
    uid TEXT PRIMARY KEY,
    email TEXT UNIQUE,
    telephone TEXT UNIQUE,
    nom_affiche TEXT,
    empreinte_mot_de_passe TEXT,
    desactive INTEGER NOT NULL DEFAULT 0 CHECK (desactive IN (0, 1)),
    revendications TEXT NOT NULL DEFAULT '{}',
    cree_le INTEGER NOT NULL,
    derniere_connexion INTEGER NOT NULL DEFAULT 0,
    mot_de_passe_modifie_le INTEGER NOT NULL DEFAULT 0,
    valide_depuis INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS jetons_rafraichissement (
    empreinte BLOB PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES comptes (uid) ON DELETE CASCADE,
    cree_le INTEGER NOT NULL,
    auth_time INTEGER NOT NULL,
    fournisseur TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions_telephone (
    empreinte BLOB PRIMARY KEY,
    telephone TEXT NOT NULL,
    empreinte_code BLOB NOT NULL,
    expire_le INTEGER NOT NULL,
    essais INTEGER NOT NULL DEFAULT 0,
    message INTEGER
);
CREATE TABLE IF NOT EXISTS boite_envoi (
    id INTEGER PRIMARY KEY,
    genre TEXT NOT NULL,
    destinataire TEXT NOT NULL,
    contenu TEXT NOT NULL,
    cree_le INTEGER NOT NULL
);
)"));
    if (m_base.moteur() != BaseSql::Moteur::Sqlite)
        return;
    // Files made before sessions counted their tries and named their SMS.
    auto colonnes = m_base.preparer(
        QStringLiteral("SELECT count(*) FROM pragma_table_info('sessions_telephone') WHERE name = 'essais'"));
    // count(*) gives a row even when nothing matches, so the step needs no test. Both columns are
    // added together, so checking essais is enough; on a new file the count is 1 and nothing
    // changes.
    colonnes->etape();
    if (colonnes->entier(0) == 0)
        m_base.executerScript(
            QStringLiteral("ALTER TABLE sessions_telephone ADD COLUMN essais INTEGER NOT NULL DEFAULT 0;"
                           "ALTER TABLE sessions_telephone ADD COLUMN message INTEGER;"));
}

// The column name becomes part of the SQL text, so it must be a fixed name from the code, as in
// the three callers below; the value is bound. Those columns are the primary key or UNIQUE, hence
// at most one row.
std::optional<Compte> DepotComptes::lireUn(const QString& colonne, const QString& valeur)
{
    auto& r = m_base.requeteEnCache(
        QStringLiteral("SELECT %1 FROM comptes WHERE %2 = ?").arg(colonnesCompte, colonne));
    r.lier(1, valeur);
    if (!r.etape())
        return std::nullopt;
    Compte c = lireCompte(r);
    // The row is read into c first, because the statement leaves it on reset. The reset frees the
    // cached statement for its next use.
    r.reinitialiser();
    return c;
}

std::optional<Compte> DepotComptes::parUid(const QString& uid)
{
    return lireUn(QStringLiteral("uid"), uid);
}

std::optional<Compte> DepotComptes::parEmail(const QString& email)
{
    return lireUn(QStringLiteral("email"), email);
}

std::optional<Compte> DepotComptes::parTelephone(const QString& telephone)
{
    return lireUn(QStringLiteral("telephone"), telephone);
}

// An unknown uid gives an empty array, not an error.
QByteArray DepotComptes::empreinteMotDePasse(const QString& uid)
{
    auto& r =
        m_base.requeteEnCache(QStringLiteral("SELECT empreinte_mot_de_passe FROM comptes WHERE uid = ?"));
    r.lier(1, uid);
    if (!r.etape())
        return {};
    QByteArray empreinte = r.texteUtf8(0);
    r.reinitialiser();
    return empreinte;
}

QList<Compte> DepotComptes::tous()
{
    // The uid breaks ties between accounts created in the same millisecond, which keeps the order
    // stable.
    auto& r = m_base.requeteEnCache(
        QStringLiteral("SELECT %1 FROM comptes ORDER BY cree_le, uid").arg(colonnesCompte));
    QList<Compte> comptes;
    while (r.etape())
        comptes.append(lireCompte(r));
    return comptes;
}

// The digest is passed apart because Compte has no field for it; c.aMotDePasse is not stored. A
// uid, email or telephone already in use violates a constraint of the table.
void DepotComptes::inserer(const Compte& c, const QByteArray& empreinteMotDePasse)
{
    auto& r =
        m_base.requeteEnCache(QStringLiteral("INSERT INTO comptes (uid, email, telephone, nom_affiche, "
                                             "empreinte_mot_de_passe, desactive, revendications, "
                                             "cree_le, derniere_connexion, mot_de_passe_modifie_le, "
                                             "valide_depuis) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    r.lierTout(c.uid, ouNul(c.email), ouNul(c.telephone), ouNul(c.nomAffiche));
    // Stored as NULL when empty, so that the account later reads back with aMotDePasse false.
    if (empreinteMotDePasse.isEmpty())
        r.lier(5, nullptr);
    else
        r.lierTexteUtf8(5, empreinteMotDePasse);
    r.lier(6, c.desactive ? 1 : 0);
    r.lierTexteUtf8(7, versJsonTexte(c.revendications));
    r.lier(8, c.creeLe).lier(9, c.derniereConnexion).lier(10, c.motDePasseModifieLe).lier(11, c.valideDepuis);
    r.executer();
}

// Rewrites the account's editable columns from c, so the caller should start from a Compte it has
// just read. The creation time is left alone, and c.aMotDePasse is ignored.
void DepotComptes::mettreAJour(const Compte& c, const std::optional<QByteArray>& empreinteMotDePasse)
{
    auto& r = m_base.requeteEnCache(QStringLiteral(
        "UPDATE comptes SET email = ?, telephone = ?, nom_affiche = ?, desactive = ?, revendications = ?, "
        "derniere_connexion = ?, mot_de_passe_modifie_le = ?, valide_depuis = ? WHERE uid = ?"));
    // Fills parameters 1 to 4; the claims are 5, and the uid of the WHERE clause comes last as 9.
    r.lierTout(ouNul(c.email), ouNul(c.telephone), ouNul(c.nomAffiche), c.desactive ? 1 : 0);
    r.lierTexteUtf8(5, versJsonTexte(c.revendications));
    r.lier(6, c.derniereConnexion).lier(7, c.motDePasseModifieLe).lier(8, c.valideDepuis).lier(9, c.uid);
    r.executer();
    // Without a value the stored password is untouched, which is why it has its own statement.
    if (empreinteMotDePasse) {
        auto& m = m_base.requeteEnCache(
            QStringLiteral("UPDATE comptes SET empreinte_mot_de_passe = ? WHERE uid = ?"));
        m.lierTexteUtf8(1, *empreinteMotDePasse);
        m.lier(2, c.uid);
        m.executer();
    }
}

// Refresh tokens are declared ON DELETE CASCADE, so they are not deleted by name here; SQLite
// applies this only on connections where foreign keys are enabled. Phone sessions have no link to
// an account and stay.
void DepotComptes::supprimer(const QString& uid)
{
    auto& r = m_base.requeteEnCache(QStringLiteral("DELETE FROM comptes WHERE uid = ?"));
    r.lier(1, uid);
    r.executer();
}

// The empreinte is the primary key, so the same one cannot be added twice, and j.uid must refer to
// an existing account.
void DepotComptes::ajouterJeton(const QByteArray& empreinte, const JetonRafraichissement& j)
{
    auto& r =
        m_base.requeteEnCache(QStringLiteral("INSERT INTO jetons_rafraichissement (empreinte, uid, "
                                             "cree_le, auth_time, fournisseur) VALUES (?, ?, ?, ?, ?)"));
    r.lierOctets(1, empreinte);
    r.lier(2, j.uid).lier(3, j.creeLe).lier(4, j.authTime).lier(5, j.fournisseur);
    r.executer();
}

std::optional<DepotComptes::JetonRafraichissement> DepotComptes::jeton(const QByteArray& empreinte)
{
    auto& r = m_base.requeteEnCache(QStringLiteral(
        "SELECT uid, cree_le, auth_time, fournisseur FROM jetons_rafraichissement WHERE empreinte = ?"));
    r.lierOctets(1, empreinte);
    if (!r.etape())
        return std::nullopt;
    // Filled by position, so the SELECT order must follow the field order of the struct.
    JetonRafraichissement j{r.texte(0), r.entier(1), r.entier(2), r.texte(3)};
    r.reinitialiser();
    return j;
}

// Removes the refresh tokens of the account on all its sessions; the account itself stays.
void DepotComptes::supprimerJetonsDe(const QString& uid)
{
    auto& r = m_base.requeteEnCache(QStringLiteral("DELETE FROM jetons_rafraichissement WHERE uid = ?"));
    r.lier(1, uid);
    r.executer();
}

void DepotComptes::ajouterSessionTelephone(const QByteArray& empreinte, const SessionTelephone& s)
{
    // essais is not listed, so a new session starts from the column's default of 0.
    auto& r = m_base.requeteEnCache(
        QStringLiteral("INSERT INTO sessions_telephone (empreinte, telephone, empreinte_code, expire_le, "
                       "message) VALUES (?, ?, ?, ?, ?)"));
    r.lierOctets(1, empreinte);
    r.lier(2, s.telephone);
    r.lierOctets(3, s.empreinteCode);
    r.lier(4, s.expireLe);
    // A message id of 0 means none and is stored as NULL; sessionTelephone turns it back into 0.
    r.lier(5, s.message ? std::optional<qint64>(s.message) : std::nullopt);
    r.executer();
}

// Expired sessions are returned too, so the caller must compare expireLe with the current time.
// The number of tries is obtained from compterEssaiCode.
std::optional<DepotComptes::SessionTelephone> DepotComptes::sessionTelephone(const QByteArray& empreinte)
{
    auto& r = m_base.requeteEnCache(QStringLiteral(
        "SELECT telephone, empreinte_code, expire_le, message FROM sessions_telephone WHERE empreinte = ?"));
    r.lierOctets(1, empreinte);
    if (!r.etape())
        return std::nullopt;
    SessionTelephone s{r.texte(0), r.octets(1), r.entier(2), r.entierOptionnel(3).value_or(0)};
    r.reinitialiser();
    return s;
}

// Adds one try and returns the new total in a single statement, so two simultaneous tries cannot
// both read the same number. The first try returns 1, the second 2; 0 means that no session has
// this empreinte.
qint64 DepotComptes::compterEssaiCode(const QByteArray& empreinte)
{
    auto& r = m_base.requeteEnCache(QStringLiteral(
        "UPDATE sessions_telephone SET essais = essais + 1 WHERE empreinte = ? RETURNING essais"));
    r.lierOctets(1, empreinte);
    const qint64 essais = r.etape() ? r.entier(0) : 0;
    r.reinitialiser();
    return essais;
}

// The message goes first, because its id is found through the session row; once that row is
// deleted, the message could no longer be traced. A session without a message removes nothing from
// the outbox, as no id equals NULL.
void DepotComptes::supprimerSessionTelephone(const QByteArray& empreinte)
{
    auto& message = m_base.requeteEnCache(QStringLiteral(
        "DELETE FROM boite_envoi WHERE id = (SELECT message FROM sessions_telephone WHERE empreinte = ?)"));
    message.lierOctets(1, empreinte);
    message.executer();
    auto& r = m_base.requeteEnCache(QStringLiteral("DELETE FROM sessions_telephone WHERE empreinte = ?"));
    r.lierOctets(1, empreinte);
    r.executer();
}

// Removes the messages of expired codes but keeps their sessions. The limit is inclusive: a code
// with expire_le 1000 is expired when maintenantMs is 1000.
void DepotComptes::oublierCodesExpires(qint64 maintenantMs)
{
    auto& messages = m_base.requeteEnCache(
        QStringLiteral("DELETE FROM boite_envoi WHERE id IN (SELECT message FROM sessions_telephone WHERE "
                       "expire_le <= ? AND message IS NOT NULL)"));
    messages.lier(1, maintenantMs);
    messages.executer();
    // Must follow the deletion, which needs these links. Clearing them matters because SQLite may
    // give a deleted id to a later message, and a stale link would then delete the wrong one.
    auto& r = m_base.requeteEnCache(QStringLiteral(
        "UPDATE sessions_telephone SET message = NULL WHERE expire_le <= ? AND message IS NOT NULL"));
    r.lier(1, maintenantMs);
    r.executer();
}

// The database chooses the id and m.id is ignored. The returned value is what a phone session can
// keep in its message field.
qint64 DepotComptes::ajouterMessage(const MessageSortant& m)
{
    auto& r = m_base.requeteEnCache(QStringLiteral(
        "INSERT INTO boite_envoi (genre, destinataire, contenu, cree_le) VALUES (?, ?, ?, ?) RETURNING id"));
    r.lierTout(m.genre, m.destinataire, m.contenu, m.creeLe);
    // Stepping performs the insertion and brings back the RETURNING row, so it must come before
    // the id is read.
    r.etape();
    const qint64 id = r.entier(0);
    r.reinitialiser();
    return id;
}

QList<MessageSortant> DepotComptes::messages()
{
    auto& r = m_base.requeteEnCache(
        QStringLiteral("SELECT id, genre, destinataire, contenu, cree_le FROM boite_envoi ORDER BY id"));
    QList<MessageSortant> liste;
    while (r.etape())
        liste.append({r.entier(0), r.texte(1), r.texte(2), r.texte(3), r.entier(4)});
    return liste;
}
