/*
 * Runs statements written in SQLite's dialect on a PostgreSQL connection through libpq.
 * BasePostgres rewrites the text, names it and hands it to a RequetePostgres, which collects the
 * bound values, prepares on its first run and then walks a result held whole in memory. Results
 * pass through Resultat, which turns a failure into ErreurPostgres and frees the memory.
 * Statements borrow the connection, so they must not run once their BasePostgres is gone.
 */
#include "platform/postgres/base_postgres.h"

#include <cstring>
#include <vector>

#include <QRegularExpression>
#include <QtEndian>

#include "platform/postgres/erreur_postgres.h"
#include "platform/postgres/libpq_chargee.h"

namespace
{

constexpr Oid oidBool = 16;
constexpr Oid oidOctets = 17;
constexpr Oid oidEntier8 = 20;
constexpr Oid oidEntier2 = 21;
constexpr Oid oidEntier4 = 23;
constexpr Oid oidTexte = 25;

// With no result, the message is the connection's and the SQLSTATE stays empty. The texts belong
// to libpq and are copied into the exception; res is left for the caller to free.
[[noreturn]] void echouer(PGconn* conn, const PGresult* res)
{
    const char* etat = res ? libpq().PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char* texte = res ? libpq().PQresultErrorMessage(res) : libpq().PQerrorMessage(conn);
    throw ErreurPostgres(etat ? QByteArray(etat) : QByteArray(),
                         QStringLiteral("PostgreSQL : %1").arg(QString::fromUtf8(texte).trimmed()));
}

// Owns a result; throws when it is not a success.
struct Resultat {
    PGresult* res = nullptr;
    Resultat() = default;
    Resultat(PGconn* conn, PGresult* r)
        : res(r)
    {
        const ExecStatusType s = libpq().PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            // The destructor does not run when this constructor throws, so a second guard clears r
            // once echouer has read it. A null r comes here too: PQresultStatus reports it as
            // PGRES_FATAL_ERROR.
            Resultat garde;
            garde.res = r;
            res = nullptr;
            echouer(conn, r);
        }
    }
    Resultat(Resultat&& autre) noexcept
        : res(std::exchange(autre.res, nullptr))
    {
    }
    Resultat& operator=(Resultat&& autre) noexcept
    {
        // The old result goes to the temporary and is cleared with it, which is how m_res =
        // Resultat() frees rows.
        std::swap(res, autre.res);
        return *this;
    }
    ~Resultat()
    {
        if (res)
            libpq().PQclear(res);
    }
};

class RequetePostgres final : public RequeteSql
{
public:
    RequetePostgres(PGconn* conn, QByteArray sql, QByteArray nom)
        : m_conn(conn)
        , m_sql(std::move(sql))
        , m_nom(std::move(nom))
    {
    }

    void lierNul(int index) override { lierBrut(index, QByteArray(), 0, 0, true); }
    void lierEntier(int index, qint64 valeur) override
    {
        lierBrut(index, QByteArray::number(valeur), oidEntier8, 0, false);
    }
    void lierTexte(int index, const QString& texte) override
    {
        if (texte.isNull())
            lierNul(index);
        else
            lierBrut(index, texte.toUtf8(), oidTexte, 0, false);
    }
    void lierTexteUtf8(int index, const QByteArray& utf8) override
    {
        lierBrut(index, utf8, oidTexte, 0, false);
    }
    void lierOctets(int index, const QByteArray& octets) override
    {
        lierBrut(index, octets, oidOctets, 1, false);
    }

    bool etape() override
    {
        // No result held means a fresh run. With two rows m_ligne goes 0, 1, 2, giving true, true,
        // false; the result is then dropped, so a further call runs the statement again.
        if (!m_res.res) {
            m_res = lancer();
            m_ligne = -1;
        }
        if (++m_ligne < libpq().PQntuples(m_res.res))
            return true;
        m_res = Resultat();
        return false;
    }
    int executer() override
    {
        m_res = Resultat();
        const Resultat r = lancer();
        // The count comes as text: "3" after three updated rows, "" for a command without one,
        // which atoi reads as 0.
        return std::atoi(libpq().PQcmdTuples(r.res));
    }
    void reinitialiser() override { m_res = Resultat(); }
    // The list keeps its size, so a run still sends as many parameters as were prepared; those not
    // bound again go as NULL.
    void effacer() override
    {
        m_res = Resultat();
        for (Parametre& p : m_parametres)
            p = Parametre();
    }

    bool estNul(int colonne) const override { return libpq().PQgetisnull(m_res.res, m_ligne, colonne) != 0; }
    qint64 entier(int colonne) const override
    {
        if (estNul(colonne))
            return 0;
        const char* v = libpq().PQgetvalue(m_res.res, m_ligne, colonne);
        // Binary integers are big-endian and as wide as the column type: the int2 bytes 01 02 read
        // as 258. Other types throw, among them numeric, PostgreSQL's type for SUM over BIGINT.
        switch (libpq().PQftype(m_res.res, colonne)) {
        case oidEntier8:
            return qFromBigEndian<qint64>(v);
        case oidEntier4:
            return qFromBigEndian<qint32>(v);
        case oidEntier2:
            return qFromBigEndian<qint16>(v);
        case oidBool:
            return *v != 0;
        default:
            throw ErreurPostgres(
                {}, QStringLiteral("PostgreSQL : la colonne %1 n'est pas un entier.").arg(colonne));
        }
    }
    QString texte(int colonne) const override
    {
        if (estNul(colonne))
            return {};
        return QString::fromUtf8(vueTexteUtf8(colonne));
    }
    QByteArrayView vueTexteUtf8(int colonne) const override
    {
        return QByteArrayView(libpq().PQgetvalue(m_res.res, m_ligne, colonne),
                              libpq().PQgetlength(m_res.res, m_ligne, colonne));
    }
    QByteArray octets(int colonne) const override
    {
        if (estNul(colonne))
            return {};
        return vueTexteUtf8(colonne).toByteArray();
    }

private:
    struct Parametre {
        QByteArray valeur;
        Oid type = 0;
        int format = 0;
        bool nul = true;
    };

    void lierBrut(int index, QByteArray valeur, Oid type, int format, bool nul)
    {
        if (index < 1)
            throw ErreurPostgres({}, QStringLiteral("PostgreSQL : paramètre %1 invalide.").arg(index));
        // Binding index 3 first makes three entries; 1 and 2 stay NULL until they are bound.
        if (size_t(index) > m_parametres.size())
            m_parametres.resize(size_t(index));
        m_parametres[size_t(index) - 1] = Parametre{std::move(valeur), type, format, nul};
    }

    Resultat lancer()
    {
        const int n = int(m_parametres.size());
        // The types come from the values bound at the first run, where 0 (a NULL) leaves the
        // choice to the server. Later runs send only values and formats.
        if (!m_prepare) {
            std::vector<Oid> types;
            for (const Parametre& p : m_parametres)
                types.push_back(p.type);
            const Resultat prepare(
                m_conn, libpq().PQprepare(m_conn, m_nom.constData(), m_sql.constData(), n, types.data()));
            m_prepare = true;
        }
        // The pointers reach into m_parametres, which must not change before PQexecPrepared
        // returns. A null pointer means NULL, whereas an empty value keeps a non-null one. The
        // final argument 1 asks for binary results, which entier and octets rely on.
        std::vector<const char*> valeurs;
        std::vector<int> longueurs;
        std::vector<int> formats;
        for (const Parametre& p : m_parametres) {
            valeurs.push_back(p.nul ? nullptr : p.valeur.constData());
            longueurs.push_back(int(p.valeur.size()));
            formats.push_back(p.format);
        }
        return Resultat(m_conn, libpq().PQexecPrepared(m_conn, m_nom.constData(), n, valeurs.data(),
                                                       longueurs.data(), formats.data(), 1));
    }

    PGconn* m_conn;
    QByteArray m_sql;
    QByteArray m_nom;
    bool m_prepare = false;
    std::vector<Parametre> m_parametres;
    Resultat m_res;
    int m_ligne = -1;
};

void ignorerAvis(void*, const char*) {}

} // namespace

BasePostgres::BasePostgres(const QString& conninfo)
{
    m_conn = libpq().PQconnectdb(conninfo.toUtf8().constData());
    // A failed attempt still leaves an object to release, and the destructor will not run after
    // the throw. The message is copied first because PQfinish frees it.
    if (libpq().PQstatus(m_conn) != CONNECTION_OK) {
        const QString texte = QString::fromUtf8(libpq().PQerrorMessage(m_conn)).trimmed();
        libpq().PQfinish(m_conn);
        m_conn = nullptr;
        throw ErreurPostgres({}, QStringLiteral("Connexion à PostgreSQL impossible : %1").arg(texte));
    }
    libpq().PQsetNoticeProcessor(m_conn, ignorerAvis, nullptr);
    executerScript(QStringLiteral("SET client_encoding = 'UTF8'"));
}

BasePostgres::~BasePostgres()
{
    m_cache.clear();
    if (m_conn)
        libpq().PQfinish(m_conn);
}

// "a = ? AND b = ?" becomes "a = $1 AND b = $2", and "?12" becomes "$12".
QByteArray BasePostgres::traduireRequete(const QString& sql)
{
    static const QRegularExpression indexe(QStringLiteral("\\s+INDEXED BY\\s+\\w+"));
    QString s = sql;
    s.remove(indexe);
    s.replace(QStringLiteral("CROSS JOIN"), QStringLiteral("JOIN"));
    QString resultat;
    resultat.reserve(s.size() + 16);
    int numero = 0;
    bool chaine = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A doubled quote flips the flag twice and so stays inside the literal, where a "?" is
        // kept as text.
        if (c == QLatin1Char('\''))
            chaine = !chaine;
        if (chaine || c != QLatin1Char('?')) {
            resultat += c;
            continue;
        }
        qsizetype j = i + 1;
        while (j < s.size() && s[j].isDigit())
            ++j;
        resultat += QLatin1Char('$');
        resultat += j > i + 1 ? s.mid(i + 1, j - i - 1) : QString::number(++numero);
        i = j - 1;
    }
    return resultat.toUtf8();
}

QByteArray BasePostgres::traduireScript(const QString& sql)
{
    // Applied in order: the key rule must precede the plain INTEGER one, which would otherwise
    // leave "BIGINT PRIMARY KEY" with no generated values. BY DEFAULT still lets an INSERT give
    // its own key.
    static const QList<QPair<QRegularExpression, QString>> types{
        {QRegularExpression(QStringLiteral("\\bINTEGER PRIMARY KEY( AUTOINCREMENT)?")),
         QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")},
        {QRegularExpression(QStringLiteral("\\bINTEGER\\b")), QStringLiteral("BIGINT")},
        {QRegularExpression(QStringLiteral("\\bBLOB\\b")), QStringLiteral("BYTEA")},
        {QRegularExpression(QStringLiteral("\\bTEXT\\b")), QStringLiteral("TEXT COLLATE \"C\"")},
        {QRegularExpression(QStringLiteral("\\s*WITHOUT ROWID")), QString()},
    };
    QString s = sql;
    for (const auto& [motif, remplacement] : types)
        s.replace(motif, remplacement);
    return s.toUtf8();
}

void BasePostgres::executerScript(const QString& sql)
{
    executerTel(traduireScript(sql).constData());
}

// PQexec accepts several statements; outside a transaction block they succeed or fail together.
void BasePostgres::executerTel(const char* sql)
{
    const Resultat r(m_conn, libpq().PQexec(m_conn, sql));
}

// Nothing is sent yet, so an SQL error appears at the first run. The counter keeps names distinct,
// since the server refuses to prepare a name twice.
std::unique_ptr<RequeteSql> BasePostgres::preparer(const QString& sql)
{
    return std::make_unique<RequetePostgres>(m_conn, traduireRequete(sql),
                                             "t" + QByteArray::number(++m_numero));
}

// Keyed by the untranslated text. A second request for the same text returns the same object and
// wipes its values and rows, so finish one use before the next.
RequeteSql& BasePostgres::requeteEnCache(const QString& sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end())
        it = m_cache.insert(sql, std::shared_ptr<RequeteSql>(preparer(sql)));
    RequeteSql& r = **it;
    r.effacer();
    return r;
}

int BasePostgres::versionSchema(const QString& nom)
{
    executerScript(QStringLiteral("CREATE TABLE IF NOT EXISTS versions_schema ("
                                  "  nom TEXT PRIMARY KEY, version INTEGER NOT NULL)"));
    RequeteSql& r = requeteEnCache(QStringLiteral("SELECT version FROM versions_schema WHERE nom = ?"));
    r.lierTout(nom);
    const int version = r.etape() ? int(r.entier(0)) : 0;
    r.reinitialiser();
    return version;
}

// Needs the table that versionSchema creates, so that method must have run on the database before.
void BasePostgres::definirVersionSchema(const QString& nom, int version)
{
    requeteEnCache(QStringLiteral("INSERT INTO versions_schema (nom, version) VALUES (?, ?) "
                                  "ON CONFLICT (nom) DO UPDATE SET version = excluded.version"))
        .lierTout(nom, version)
        .executer();
}

// A transaction aborted by an error counts as open, because it still needs its ROLLBACK.
bool BasePostgres::enTransaction() const
{
    return libpq().PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

// A serializable writer can fail with 40001 at a statement or at COMMIT; reessayerSiConflit exists
// to rerun such work.
void BasePostgres::commencer(bool ecrivain)
{
    // A reader sees one snapshot and never fails for a concurrent writer; its first statement takes
    // that snapshot, in the same round trip.
    executerTel(ecrivain ? "BEGIN ISOLATION LEVEL SERIALIZABLE"
                         : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SELECT 1");
}

// The commit itself can throw a serialization failure, so the work is not done until this returns.
void BasePostgres::validerTransaction()
{
    executerTel("COMMIT");
}

void BasePostgres::annulerTransaction()
{
    executerTel("ROLLBACK");
}

int BasePostgres::descripteur() const
{
    return libpq().PQsocket(m_conn);
}

bool BasePostgres::estConnectee() const
{
    return libpq().PQstatus(m_conn) == CONNECTION_OK;
}

QList<QByteArray> BasePostgres::notificationsRecues()
{
    // PQnotifies only hands out what has already been read, so the socket is read first, without
    // waiting. The list is empty when the input held no notification.
    if (!libpq().PQconsumeInput(m_conn) || !estConnectee())
        echouer(m_conn, nullptr);
    QList<QByteArray> charges;
    while (PGnotify* n = libpq().PQnotifies(m_conn)) {
        charges.push_back(QByteArray(n->extra));
        libpq().PQfreemem(n);
    }
    return charges;
}
