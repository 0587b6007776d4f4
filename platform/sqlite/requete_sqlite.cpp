/*
 * Carries one prepared statement through its life: compile, bind, step, read columns, finalise.
 * Parameters are bound before the first etape(), and columns are read only while its last call
 * returned true. Binding in the middle of a run is refused by SQLite until the statement is reset,
 * which etape() does by itself at the end or on error. The database pointer is borrowed for error
 * texts and change counts, so a statement is to be used only while its connection is open.
 */
#include "platform/sqlite/requete_sqlite.h"

#include <sqlite3.h>

#include "platform/sqlite/erreur_sqlite.h"

namespace
{

[[noreturn]] void lever(sqlite3* db, int rc, const QString& contexte)
{
    const QString texte = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int etendu = db ? sqlite3_extended_errcode(db) : rc;
    QString message = QStringLiteral("SQLite : ") + texte;
    if (!contexte.isEmpty())
        message += QStringLiteral(" (") + contexte + QLatin1Char(')');
    // The low byte of an extended code is the primary one: 2067 (a UNIQUE violation) & 0xff gives
    // 19, SQLITE_CONSTRAINT.
    throw ErreurSqlite(rc & 0xff, etendu, message);
}

} // namespace

RequeteSqlite::RequeteSqlite(sqlite3* db, const QString& sql)
    : m_db(db)
{
    const QByteArray texte = sql.toUtf8();
    const char* reste = nullptr;
    // PERSISTENT tells SQLite that the statement may be kept for long, as in the connection's
    // cache. On return, reste points just past the first statement.
    const int rc = sqlite3_prepare_v3(db, texte.constData(), static_cast<int>(texte.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, &reste);
    if (rc != SQLITE_OK)
        lever(db, rc, sql);
    // Blank text or a lone comment compiles without error but yields no statement.
    if (!m_stmt)
        throw ErreurSqlite(SQLITE_MISUSE, SQLITE_MISUSE, QStringLiteral("SQLite : requête vide"));
    // "SELECT 1; " leaves one blank and passes; "SELECT 1; SELECT 2" leaves " SELECT 2" and is
    // refused, as is a trailing comment.
    if (reste && !QByteArray(reste).trimmed().isEmpty()) {
        // The destructor will not run after this throw, so the compiled statement is released by
        // hand.
        finaliser();
        throw ErreurSqlite(SQLITE_MISUSE, SQLITE_MISUSE,
                           QStringLiteral("SQLite : une seule instruction par requête préparée (") + sql +
                               QLatin1Char(')'));
    }
}

RequeteSqlite::~RequeteSqlite()
{
    finaliser();
}

RequeteSqlite::RequeteSqlite(RequeteSqlite&& autre) noexcept
    : m_db(autre.m_db)
    , m_stmt(autre.m_stmt)
{
    autre.m_stmt = nullptr;
}

RequeteSqlite& RequeteSqlite::operator=(RequeteSqlite&& autre) noexcept
{
    if (this != &autre) {
        finaliser();
        m_db = autre.m_db;
        m_stmt = autre.m_stmt;
        autre.m_stmt = nullptr;
    }
    return *this;
}

void RequeteSqlite::finaliser() noexcept
{
    if (m_stmt) {
        // The result is dropped: it could only repeat an error of the last run, which etape() has
        // already thrown.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

void RequeteSqlite::verifier(int rc) const
{
    // An index outside the statement's parameters ends here as SQLITE_RANGE.
    if (rc != SQLITE_OK)
        lever(m_db, rc, sql());
}

RequeteSqlite& RequeteSqlite::lier(int index, std::nullptr_t)
{
    verifier(sqlite3_bind_null(m_stmt, index));
    return *this;
}

RequeteSqlite& RequeteSqlite::lier(int index, qint64 valeur)
{
    verifier(sqlite3_bind_int64(m_stmt, index, valeur));
    return *this;
}

RequeteSqlite& RequeteSqlite::lier(int index, double valeur)
{
    verifier(sqlite3_bind_double(m_stmt, index, valeur));
    return *this;
}

RequeteSqlite& RequeteSqlite::lier(int index, const QString& texte)
{
    // Null and empty differ: QString() is stored as NULL, an empty non-null string as zero-length
    // text.
    if (texte.isNull())
        return lier(index, nullptr);
    return lierTexteUtf8(index, texte.toUtf8());
}

RequeteSqlite& RequeteSqlite::lierTexteUtf8(int index, const QByteArray& utf8)
{
    // TRANSIENT makes SQLite copy the bytes before returning, so the temporary made by toUtf8() in
    // lier() may die right after.
    verifier(sqlite3_bind_text64(m_stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

// Even a null array is stored as a BLOB of length 0; NULL has to be bound with lier(index,
// nullptr).
RequeteSqlite& RequeteSqlite::lierOctets(int index, const QByteArray& octets)
{
    // An empty QByteArray has a null data pointer, which SQLite would bind as NULL.
    static const char vide = 0;
    const char* donnees = octets.isEmpty() ? &vide : octets.constData();
    verifier(sqlite3_bind_blob64(m_stmt, index, donnees, static_cast<sqlite3_uint64>(octets.size()),
                                 SQLITE_TRANSIENT));
    return *this;
}

int RequeteSqlite::indexParametre(const char* nom) const
{
    // The name includes its prefix, as in ":nom". Numbering starts at 1, which leaves 0 to mean
    // not found.
    const int index = sqlite3_bind_parameter_index(m_stmt, nom);
    if (index == 0)
        throw ErreurSqlite(
            SQLITE_RANGE, SQLITE_RANGE,
            QStringLiteral("SQLite : paramètre inconnu %1 (%2)").arg(QString::fromUtf8(nom), sql()));
    return index;
}

int RequeteSqlite::nombreParametres() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

// After false the statement is back at its start, so one more call would run it again from the
// first row: loops must stop there.
bool RequeteSqlite::etape()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_stmt); // ready to be bound or run again
        return false;
    }
    // sqlite3_reset gives back the statement for a later use; the error is the step's.
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    // Text and code are taken before the reset, a library call that may replace both.
    const int etendu = sqlite3_extended_errcode(m_db);
    sqlite3_reset(m_stmt);
    throw ErreurSqlite(rc & 0xff, etendu,
                       QStringLiteral("SQLite : ") + message + QStringLiteral(" (") + sql() +
                           QLatin1Char(')'));
}

int RequeteSqlite::executer()
{
    while (etape()) {
    }
    // SQLite counts only rows touched directly by the latest INSERT, UPDATE or DELETE, not those
    // changed by triggers. After any other statement, this is still the count of an earlier one.
    return sqlite3_changes(m_db);
}

void RequeteSqlite::reinitialiser()
{
    sqlite3_reset(m_stmt);
}

void RequeteSqlite::effacer()
{
    sqlite3_reset(m_stmt);
    // A reset alone keeps the bindings; without this, a reused statement could run with values
    // from its previous use. Cleared parameters read as NULL.
    sqlite3_clear_bindings(m_stmt);
}

int RequeteSqlite::nombreColonnes() const
{
    return sqlite3_column_count(m_stmt);
}

QString RequeteSqlite::nomColonne(int colonne) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, colonne));
}

// Gives the type of the value in the current row, not the declared one. Ask before reading the
// value as another type, since SQLite leaves the answer undefined after a conversion.
RequeteSqlite::TypeColonne RequeteSqlite::typeColonne(int colonne) const
{
    switch (sqlite3_column_type(m_stmt, colonne)) {
    case SQLITE_INTEGER:
        return TypeColonne::Entier;
    case SQLITE_FLOAT:
        return TypeColonne::Reel;
    case SQLITE_TEXT:
        return TypeColonne::Texte;
    case SQLITE_BLOB:
        return TypeColonne::Octets;
    default:
        return TypeColonne::Nul;
    }
}

bool RequeteSqlite::estNul(int colonne) const
{
    return sqlite3_column_type(m_stmt, colonne) == SQLITE_NULL;
}

qint64 RequeteSqlite::entier(int colonne) const
{
    // SQLite converts what is not an integer: NULL reads as 0 and the text "12abc" as 12.
    return sqlite3_column_int64(m_stmt, colonne);
}

double RequeteSqlite::reel(int colonne) const
{
    return sqlite3_column_double(m_stmt, colonne);
}

QByteArray RequeteSqlite::texteUtf8(int colonne) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, colonne));
    // Asked after column_text, which may convert the value, so that the length is that of the
    // UTF-8 form. Zero bytes inside the text are kept.
    const int n = sqlite3_column_bytes(m_stmt, colonne);
    return p ? QByteArray(p, n) : QByteArray();
}

QByteArrayView RequeteSqlite::vueTexteUtf8(int colonne) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, colonne));
    return QByteArrayView(p, p ? sqlite3_column_bytes(m_stmt, colonne) : 0);
}

QString RequeteSqlite::texte(int colonne) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, colonne));
    const int n = sqlite3_column_bytes(m_stmt, colonne);
    // NULL gives a null QString and empty text a non-null one, so both survive being bound again
    // with lier().
    return p ? QString::fromUtf8(p, n) : QString();
}

QByteArray RequeteSqlite::octets(int colonne) const
{
    const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, colonne));
    const int n = sqlite3_column_bytes(m_stmt, colonne);
    // SQLite returns a null pointer for a zero-length BLOB as well as for NULL; only estNul()
    // tells them apart.
    return p ? QByteArray(p, n) : QByteArray();
}

std::optional<qint64> RequeteSqlite::entierOptionnel(int colonne) const
{
    // Tested first because entier() gives 0 for both NULL and a stored 0.
    if (estNul(colonne))
        return std::nullopt;
    return entier(colonne);
}

std::optional<QString> RequeteSqlite::texteOptionnel(int colonne) const
{
    if (estNul(colonne))
        return std::nullopt;
    return texte(colonne);
}

QString RequeteSqlite::sql() const
{
    // This is the text as prepared, with placeholders in place of the bound values; it is empty
    // once the statement has been moved from.
    return m_stmt ? QString::fromUtf8(sqlite3_sql(m_stmt)) : QString();
}
