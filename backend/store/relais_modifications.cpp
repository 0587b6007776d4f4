#include "backend/store/relais_modifications.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include "backend/store/depot_documents.h"
#include "platform/postgres/base_postgres.h"

Q_LOGGING_CATEGORY(lcRelais, "talvo.backend.relais")

namespace
{

const QString canal = QStringLiteral("talvo_modifications");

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
    : m_base(std::make_unique<BasePostgres>(conninfo))
    , m_serveur(std::move(serveur))
    , m_reception(std::move(reception))
{
    m_base->executerScript(QStringLiteral("LISTEN ") + canal);
    m_notificateur = std::make_unique<QSocketNotifier>(m_base->descripteur(), QSocketNotifier::Read);
    QObject::connect(m_notificateur.get(), &QSocketNotifier::activated, [this] { lire(); });
    m_purge = std::make_unique<QTimer>();
    m_purge->setInterval(60 * 1000);
    QObject::connect(m_purge.get(), &QTimer::timeout, [this] { purger(); });
    m_purge->start();
}

RelaisModifications::~RelaisModifications() = default;

void RelaisModifications::lire()
{
    QList<QByteArray> charges;
    try {
        charges = m_base->notificationsRecues();
    } catch (const std::exception& e) {
        qCWarning(lcRelais).noquote()
            << QStringLiteral("Flux des autres serveurs interrompu : %1").arg(QString::fromUtf8(e.what()));
        m_notificateur->setEnabled(false);
        return;
    }
    for (const QByteArray& charge : charges) {
        const qint64 numero = charge.toLongLong();
        try {
            RequeteSql& r = m_base->requeteEnCache(
                QStringLiteral("SELECT serveur, contenu FROM modifications_publiees WHERE numero = ?"));
            r.lierTout(numero);
            if (!r.etape())
                continue;
            const bool autre = r.texte(0) != m_serveur;
            const QByteArray contenu = autre ? r.octets(1) : QByteArray();
            r.reinitialiser();
            if (autre)
                m_reception(decoder(contenu));
        } catch (const std::exception& e) {
            qCWarning(lcRelais).noquote()
                << QStringLiteral("Modification %1 d'un autre serveur illisible : %2")
                       .arg(numero)
                       .arg(QString::fromUtf8(e.what()));
        }
    }
}

void RelaisModifications::purger()
{
    try {
        m_base->requeteEnCache(QStringLiteral("DELETE FROM modifications_publiees WHERE date_ms < ?"))
            .lierTout(QDateTime::currentMSecsSinceEpoch() - dureeConservationMs)
            .executer();
    } catch (const std::exception& e) {
        qCWarning(lcRelais).noquote()
            << QStringLiteral("Purge du flux des serveurs : %1").arg(QString::fromUtf8(e.what()));
    }
}
