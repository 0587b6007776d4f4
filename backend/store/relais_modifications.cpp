/*
 * Turns each commit into a table row plus a notification, and on the receiving side turns the row
 * back into a commit for the callback. Rows arrive through lire on a notification or through
 * rattraper after a reconnection; both end in recevoir, where m_recus drops duplicates. An empty
 * m_base means disconnected, and perdre, the single-shot m_reconnexion and reconnecter repeat
 * until a connection holds. The table must exist before the constructor runs, since it reads the
 * highest number.
 */
#include "backend/store/relais_modifications.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include "backend/store/depot_documents.h"
#include "platform/postgres/base_postgres.h"
#include "platform/postgres/erreur_postgres.h"

Q_LOGGING_CATEGORY(lcRelais, "talvo.backend.relais")

namespace
{

// Serves both as the LISTEN identifier and as pg_notify's argument. It must stay lower case:
// PostgreSQL folds an unquoted LISTEN name, but pg_notify takes its text as it is.
const QString canal = QStringLiteral("talvo_modifications");

// The leading flag tells a missing document from one without fields. lireDocument must read the
// same types in the same order.
void ecrireDocument(QDataStream& flux, const std::optional<DocumentStocke>& d)
{
    flux << bool(d);
    if (d)
        flux << d->chemin << DepotDocuments::encoderChamps(d->champs) << d->creation.microsecondes()
             << d->modification.microsecondes();
}

std::optional<DocumentStocke> lireDocument(QDataStream& flux)
{
    bool present = false;
    flux >> present;
    if (!present)
        return std::nullopt;
    DocumentStocke d;
    QByteArray champs;
    qint64 creation = 0;
    qint64 modification = 0;
    flux >> d.chemin >> champs >> creation >> modification;
    d.champs = DepotDocuments::decoderChamps(champs);
    d.creation = Horodatage::depuisMicrosecondes(creation);
    d.modification = Horodatage::depuisMicrosecondes(modification);
    return d;
}

// The row carries no layout version, so all servers sharing the table must agree on this order:
// project, date, count, then path, before and after for each change.
QByteArray encoder(const ValidationPubliee& v)
{
    QByteArray octets;
    QDataStream flux(&octets, QIODevice::WriteOnly);
    flux << v.projet << v.date.microsecondes() << qint64(v.modifications.size());
    for (const Modification& m : v.modifications) {
        flux << m.chemin;
        ecrireDocument(flux, m.avant);
        ecrireDocument(flux, m.apres);
    }
    return octets;
}

ValidationPubliee decoder(const QByteArray& octets)
{
    ValidationPubliee v;
    QDataStream flux(octets);
    qint64 date = 0;
    qint64 nombre = 0;
    flux >> v.projet >> date >> nombre;
    v.date = Horodatage::depuisMicrosecondes(date);
    // The status test stops the loop once the stream runs out, so a damaged count cannot keep
    // appending empty changes.
    for (qint64 i = 0; i < nombre && flux.status() == QDataStream::Ok; ++i) {
        Modification m;
        flux >> m.chemin;
        m.avant = lireDocument(flux);
        m.apres = lireDocument(flux);
        v.modifications.push_back(std::move(m));
    }
    return v;
}

} // namespace

void RelaisModifications::preparerSchema(BaseSql& base)
{
    base.executerScript(QStringLiteral("CREATE TABLE IF NOT EXISTS modifications_publiees ("
                                       "  numero INTEGER PRIMARY KEY,"
                                       "  serveur TEXT NOT NULL,"
                                       "  contenu BLOB NOT NULL,"
                                       "  date_ms INTEGER NOT NULL)"));
}

void RelaisModifications::publier(BaseSql& base, const QString& serveur, const ValidationPubliee& validation)
{
    // The table assigns the number and RETURNING hands it back. Only that number is notified,
    // because PostgreSQL limits a notification's payload to about 8000 bytes, which a commit's
    // content can exceed.
    RequeteSql& r = base.requeteEnCache(QStringLiteral(
        "INSERT INTO modifications_publiees (serveur, contenu, date_ms) VALUES (?, ?, ?) RETURNING numero"));
    r.lierTout(serveur);
    r.lierOctets(2, encoder(validation));
    r.lier(3, QDateTime::currentMSecsSinceEpoch());
    r.etape();
    const qint64 numero = r.entier(0);
    r.reinitialiser();
    base.requeteEnCache(QStringLiteral("SELECT pg_notify(?, ?)"))
        .lierTout(canal, QString::number(numero))
        .executer();
}

RelaisModifications::RelaisModifications(const QString& conninfo, QString serveur, Reception reception)
    : m_conninfo(conninfo)
    , m_serveur(std::move(serveur))
    , m_reception(std::move(reception))
{
    // Listening starts before the highest number is read. In the opposite order, a row committed
    // between the two steps would be above m_plancher yet never notified to this connection.
    connecter();
    RequeteSql& r =
        m_base->requeteEnCache(QStringLiteral("SELECT coalesce(max(numero), 0) FROM modifications_publiees"));
    r.etape();
    m_plancher = r.entier(0);
    r.reinitialiser();
    m_purge = std::make_unique<QTimer>();
    m_purge->setInterval(60 * 1000);
    QObject::connect(m_purge.get(), &QTimer::timeout, [this] { purger(); });
    m_purge->start();
    // Creating this timer after the first connection is early enough: perdre, which starts it, is
    // reached only from event loop callbacks, once the constructor has returned.
    m_reconnexion = std::make_unique<QTimer>();
    m_reconnexion->setSingleShot(true);
    m_reconnexion->setInterval(delaiReconnexionMs);
    QObject::connect(m_reconnexion.get(), &QTimer::timeout, [this] { reconnecter(); });
}

RelaisModifications::~RelaisModifications() = default;

// m_base is replaced only once LISTEN has succeeded, so a failure before that leaves it unchanged.
// The notifier is tied to one connection's descriptor and is therefore rebuilt with it.
void RelaisModifications::connecter()
{
    auto base = std::make_unique<BasePostgres>(m_conninfo);
    base->executerScript(QStringLiteral("SET application_name = '%1'; LISTEN %2").arg(nomApplication, canal));
    m_base = std::move(base);
    m_notificateur = std::make_unique<QSocketNotifier>(m_base->descripteur(), QSocketNotifier::Read);
    QObject::connect(m_notificateur.get(), &QSocketNotifier::activated, [this] { lire(); });
}

void RelaisModifications::reconnecter()
{
    try {
        connecter();
        // Runs after LISTEN, so a commit landing in between can show up both here and as a
        // notification; m_recus keeps the first. A failure in either step goes to perdre, which
        // tries again after delaiReconnexionMs.
        rattraper();
        qCInfo(lcRelais) << "Flux des autres serveurs rétabli";
    } catch (const std::exception& e) {
        perdre(e);
    }
}

void RelaisModifications::perdre(const std::exception& e)
{
    qCWarning(lcRelais).noquote()
        << QStringLiteral("Flux des autres serveurs interrompu : %1").arg(QString::fromUtf8(e.what()));
    // Null when the previous loss already released it and connecter failed again. Otherwise it is
    // silenced before the connection that supplied its descriptor goes.
    if (m_notificateur) {
        // Its own signal may be running.
        m_notificateur->setEnabled(false);
        m_notificateur.release()->deleteLater();
    }
    m_base.reset();
    m_reconnexion->start();
}

void RelaisModifications::lire()
{
    try {
        // A query reads the notifications arriving meanwhile into libpq's queue, where the socket no
        // longer signals them: the queue is read until it stays empty.
        for (;;) {
            const QList<QByteArray> charges = m_base->notificationsRecues();
            if (charges.isEmpty())
                return;
            for (const QByteArray& charge : charges) {
                const qint64 numero = charge.toLongLong();
                // rattraper may have delivered this row before its notification was read.
                if (m_recus.contains(numero))
                    continue;
                // PostgreSQL also notifies this server of its own commits; the serveur condition
                // filters them out, and a purged row likewise gives no result.
                RequeteSql& r = m_base->requeteEnCache(QStringLiteral(
                    "SELECT serveur, contenu FROM modifications_publiees WHERE numero = ? AND serveur != ?"));
                r.lierTout(numero, m_serveur);
                if (!r.etape())
                    continue;
                // The values are copied and the cached statement reset before the callback runs.
                const QString serveur = r.texte(0);
                const QByteArray contenu = r.octets(1);
                r.reinitialiser();
                recevoir(numero, serveur, contenu);
            }
        }
    } catch (const ErreurPostgres& e) {
        if (!m_base->estConnectee())
            perdre(e); // the rows not read yet are read once connected again
        else
            qCWarning(lcRelais).noquote()
                << QStringLiteral("Flux des autres serveurs : %1").arg(QString::fromUtf8(e.what()));
    }
}

void RelaisModifications::recevoir(qint64 numero, const QString& serveur, const QByteArray& contenu)
{
    // The number is recorded before decoding, so a row that fails to decode, or whose callback
    // throws, is logged once and not retried, even by rattraper.
    if (serveur == m_serveur || !m_recus.insert(numero).second)
        return;
    try {
        m_reception(decoder(contenu));
    } catch (const std::exception& e) {
        qCWarning(lcRelais).noquote() << QStringLiteral("Modification %1 d'un autre serveur illisible : %2")
                                             .arg(numero)
                                             .arg(QString::fromUtf8(e.what()));
    }
}

// Starts from the fixed m_plancher rather than the highest number received, because numbers are
// taken at insertion and 102 may commit after 103. With a floor of 100, 101 and 103 received and
// rows up to 104, it delivers 102 and 104.
void RelaisModifications::rattraper()
{
    RequeteSql& r = m_base->requeteEnCache(
        QStringLiteral("SELECT numero, serveur, contenu FROM modifications_publiees WHERE numero > ? AND "
                       "serveur != ? ORDER BY numero"));
    r.lierTout(m_plancher, m_serveur);
    // All rows are collected first, so the query has been read to its end before any callback
    // runs.
    QList<std::tuple<qint64, QString, QByteArray>> lignes;
    while (r.etape())
        if (!m_recus.contains(r.entier(0)))
            lignes.append({r.entier(0), r.texte(1), r.octets(2)});
    for (const auto& [numero, serveur, contenu] : lignes)
        recevoir(numero, serveur, contenu);
}

void RelaisModifications::purger()
{
    // The timer keeps ticking while disconnected; the next tick after a reconnection catches up.
    if (!m_base)
        return;
    try {
        m_base->requeteEnCache(QStringLiteral("DELETE FROM modifications_publiees WHERE date_ms < ?"))
            .lierTout(QDateTime::currentMSecsSinceEpoch() - dureeConservationMs)
            .executer();
        // The rows gone will not be read again.
        RequeteSql& r =
            m_base->requeteEnCache(QStringLiteral("SELECT min(numero) FROM modifications_publiees"));
        r.etape();
        const std::optional<qint64> premier = r.entierOptionnel(0);
        r.reinitialiser();
        // Keeps m_recus from growing without end. If it holds 3, 5 and 9 and the oldest row left
        // is 5, only 3 is erased; an empty table clears the set.
        m_recus.erase(m_recus.begin(), premier ? m_recus.lower_bound(*premier) : m_recus.end());
    } catch (const ErreurPostgres& e) {
        if (m_base->estConnectee())
            qCWarning(lcRelais).noquote()
                << QStringLiteral("Purge du flux des serveurs : %1").arg(QString::fromUtf8(e.what()));
        else
            perdre(e);
    }
}
