/*
 * Stores text values by key in memory, in a JSON file or in the system keychain, and can chain two
 * stores. The application's store tries the keychain first: each operation creates a job,
 * executer() waits for it within a time limit, and verifier() turns the outcome into an exception.
 * Only ErreurTrousseauIndisponible moves StockageSecuriseAvecRepli to its second store, and it
 * stays there for its lifetime. Other failures go up to the caller.
 */
#include "platform/system/stockage_securise.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "platform/state/flux.h"

namespace
{

constexpr QFile::Permissions proprietaireSeul = QFile::ReadOwner | QFile::WriteOwner;

// Says how the wait ended, not whether the job succeeded: after Terminee, job.error() still has to
// be checked.
enum class Issue { Terminee, DelaiDepasse };

// Starts the job and waits for its end (or for the delay), without a nested event loop. The job outlives
// the wait: it deletes itself only after its finished signal, later.
QCoro::Task<Issue> executer(QKeychain::Job& job, int delaiMs)
{
    Emetteur<Issue> fin;
    const auto connexion =
        QObject::connect(&job, &QKeychain::Job::finished, &job, [&fin]() { fin.emettre(Issue::Terminee); });
    // The timer is local, so it stops and loses its connection when the coroutine ends, whichever
    // event came first.
    QTimer minuterie;
    minuterie.setSingleShot(true);
    QObject::connect(&minuterie, &QTimer::timeout, &minuterie,
                     [&fin]() { fin.emettre(Issue::DelaiDepasse); });
    minuterie.start(delaiMs);
    QCoro::Task<Issue> attente = fin.flux().premier(); // listening before the start
    job.start();
    const Issue issue = co_await std::move(attente);
    QObject::disconnect(connexion); // a late answer must not reach this ended wait
    co_return issue;
}

// Returns only for a job that finished without error. Callers that accept a missing entry must
// test EntryNotFound before calling, because here it falls into the default case and throws.
void verifier(const QKeychain::Job& job, Issue issue, const QString& operation)
{
    // The delay comes first: a job that has not finished has no meaningful error code yet, and
    // NoError would pass for success.
    if (issue == Issue::DelaiDepasse) {
        throw ErreurTrousseauIndisponible(
            QStringLiteral("Le trousseau du système ne répond pas (%1).").arg(operation));
    }
    switch (job.error()) {
    case QKeychain::NoError:
        return;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    // What qtkeychain reports on Linux when no secret service answers on D-Bus ("Unknown error").
    case QKeychain::OtherError:
        throw ErreurTrousseauIndisponible(
            QStringLiteral("Aucun trousseau disponible (%1) : %2").arg(operation, job.errorString()));
    // The keychain answered but refused or failed, for example on denied access. The base
    // exception type keeps the fallback store from taking over.
    default:
        throw ErreurStockageSecurise(
            QStringLiteral("Stockage sécurisé : échec de %1 : %2").arg(operation, job.errorString()));
    }
}

} // namespace

// ---- Memoire ----

QCoro::Task<std::optional<QString>> StockageSecuriseMemoire::lire(QString cle)
{
    // Being in a coroutine, the exception is stored in the task and reaches the caller when it
    // awaits, as with the real stores.
    if (m_echecLecture) {
        throw ErreurStockageSecurise(QStringLiteral("Lecture impossible (simulée)."));
    }
    auto it = m_valeurs.constFind(cle);
    co_return it == m_valeurs.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> StockageSecuriseMemoire::ecrire(QString cle, QString valeur)
{
    if (m_echecEcriture) {
        throw ErreurStockageSecurise(QStringLiteral("Écriture impossible (simulée)."));
    }
    m_valeurs.insert(cle, valeur);
    // This co_return is what makes the function a coroutine; the body has no other coroutine
    // keyword.
    co_return;
}

QCoro::Task<> StockageSecuriseMemoire::supprimer(QString cle)
{
    if (m_echecEcriture) {
        throw ErreurStockageSecurise(QStringLiteral("Suppression impossible (simulée)."));
    }
    m_valeurs.remove(cle);
    co_return;
}

// ---- Fichier ----

StockageSecuriseFichier::StockageSecuriseFichier(QString chemin)
    : m_chemin(std::move(chemin))
{
}

QString StockageSecuriseFichier::cheminParDefaut()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/stockage_securise.json");
}

// Reads the whole file again at each call, with no cache, so two stores on the same path see each
// other's changes. A missing file is an empty store, the normal state before the first write.
QHash<QString, QString> StockageSecuriseFichier::charger() const
{
    QHash<QString, QString> valeurs;
    QFile f(m_chemin);
    if (!f.exists()) {
        return valeurs;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        throw ErreurStockageSecurise(QStringLiteral("Stockage sécurisé : lecture de %1 impossible : %2")
                                         .arg(m_chemin, f.errorString()));
    }
    QJsonParseError erreur;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &erreur);
    // Damaged content throws instead of counting as empty; otherwise the next ecrire() would
    // replace the whole file with its single key.
    if (erreur.error != QJsonParseError::NoError || !doc.isObject()) {
        throw ErreurStockageSecurise(QStringLiteral("Stockage sécurisé : %1 est illisible.").arg(m_chemin));
    }
    const QJsonObject objet = doc.object();
    for (auto it = objet.begin(); it != objet.end(); ++it) {
        // One value that is not text rejects the whole file, since skipping it would lose that
        // entry at the next save.
        if (!it.value().isString()) {
            throw ErreurStockageSecurise(
                QStringLiteral("Stockage sécurisé : %1 est illisible.").arg(m_chemin));
        }
        valeurs.insert(it.key(), it.value().toString());
    }
    return valeurs;
}

// Replaces the whole file, so valeurs must hold all the entries to keep, not just the changed one.
void StockageSecuriseFichier::enregistrer(const QHash<QString, QString>& valeurs) const
{
    const QString dossier = QFileInfo(m_chemin).absolutePath();
    if (!QDir().mkpath(dossier)) {
        throw ErreurStockageSecurise(
            QStringLiteral("Stockage sécurisé : dossier %1 impossible à créer.").arg(dossier));
    }
    QJsonObject objet;
    for (auto it = valeurs.begin(); it != valeurs.end(); ++it) {
        objet.insert(it.key(), it.value());
    }
    // QSaveFile writes to a temporary file and renames it over the target on commit; until then
    // the old content stays in place. An earlier write error makes commit() fail, so the check
    // there covers the write too.
    QSaveFile f(m_chemin);
    if (!f.open(QIODevice::WriteOnly)) {
        throw ErreurStockageSecurise(QStringLiteral("Stockage sécurisé : écriture de %1 impossible : %2")
                                         .arg(m_chemin, f.errorString()));
    }
    f.setPermissions(proprietaireSeul); // the temporary file, before anything is written in it
    f.write(QJsonDocument(objet).toJson(QJsonDocument::Compact));
    if (!f.commit()) {
        throw ErreurStockageSecurise(QStringLiteral("Stockage sécurisé : écriture de %1 impossible : %2")
                                         .arg(m_chemin, f.errorString()));
    }
    // The mode is applied again on the final path, whatever the replacement left there.
    QFile::setPermissions(m_chemin, proprietaireSeul);
}

QCoro::Task<std::optional<QString>> StockageSecuriseFichier::lire(QString cle)
{
    const auto valeurs = charger();
    auto it = valeurs.constFind(cle);
    co_return it == valeurs.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> StockageSecuriseFichier::ecrire(QString cle, QString valeur)
{
    // Loading, changing and saving run without a suspension point, so no other coroutine of the
    // same thread can slip in between and have its change overwritten.
    auto valeurs = charger();
    valeurs.insert(cle, valeur);
    enregistrer(valeurs);
    co_return;
}

QCoro::Task<> StockageSecuriseFichier::supprimer(QString cle)
{
    auto valeurs = charger();
    // An absent key leaves the file untouched and does not create it.
    if (valeurs.remove(cle) > 0) {
        enregistrer(valeurs);
    }
    co_return;
}

// ---- Trousseau ----

StockageSecuriseTrousseau::StockageSecuriseTrousseau(QString service, int delaiReponseMs)
    : m_service(std::move(service))
    , m_delai(delaiReponseMs)
{
}

QCoro::Task<std::optional<QString>> StockageSecuriseTrousseau::lire(QString cle)
{
    // The jobs delete themselves (later) once finished: the wait resumes inside their finished signal.
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(cle);
    const Issue issue = co_await executer(*job, m_delai);
    // The issue is tested before the error because the error means something only once the job has
    // finished. A missing entry becomes an empty result, not an exception.
    if (issue == Issue::Terminee && job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    verifier(*job, issue, QStringLiteral("lecture"));
    // The job is still alive here because its deletion is deferred; another co_await before this
    // read could let the event loop delete it.
    co_return job->textData();
}

QCoro::Task<> StockageSecuriseTrousseau::ecrire(QString cle, QString valeur)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(cle);
    job->setTextData(valeur);
    const Issue issue = co_await executer(*job, m_delai);
    // Nothing is returned on success; a timeout throws even though the job may still complete the
    // write later.
    verifier(*job, issue, QStringLiteral("écriture"));
}

QCoro::Task<> StockageSecuriseTrousseau::supprimer(QString cle)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(cle);
    const Issue issue = co_await executer(*job, m_delai);
    // An entry already gone is the state asked for, so this counts as success.
    if (issue == Issue::Terminee && job->error() == QKeychain::EntryNotFound) {
        co_return;
    }
    verifier(*job, issue, QStringLiteral("suppression"));
}

// ---- Avec repli ----

StockageSecuriseAvecRepli::StockageSecuriseAvecRepli(std::unique_ptr<StockageSecurise> principal,
                                                     std::unique_ptr<StockageSecurise> repli)
    : m_principal(std::move(principal))
    , m_repli(std::move(repli))
{
}

// Tries the first store unless an earlier call of any kind found it unavailable. An absent key is
// a valid answer from the first store and does not lead to a look in the second.
QCoro::Task<std::optional<QString>> StockageSecuriseAvecRepli::lire(QString cle)
{
    if (!m_surRepli) {
        bool indisponible = false;
        try {
            co_return co_await m_principal->lire(cle);
        } catch (const ErreurTrousseauIndisponible&) {
            // C++ forbids co_await inside a catch handler, so the handler only sets a flag and the
            // second store is awaited after it.
            indisponible = true;
        }
        // Reached only through the handler, so the switch is made here for good. With a silent
        // keychain, later calls skip the delay.
        m_surRepli = indisponible;
    }
    co_return co_await m_repli->lire(cle);
}

QCoro::Task<> StockageSecuriseAvecRepli::ecrire(QString cle, QString valeur)
{
    if (!m_surRepli) {
        bool indisponible = false;
        try {
            co_await m_principal->ecrire(cle, valeur);
            co_return;
        } catch (const ErreurTrousseauIndisponible&) {
            indisponible = true;
        }
        m_surRepli = indisponible;
    }
    // The key and value were passed to the first store as copies, so they are still intact for
    // this second attempt. Values already in the first store are not carried over.
    co_await m_repli->ecrire(cle, valeur);
}

QCoro::Task<> StockageSecuriseAvecRepli::supprimer(QString cle)
{
    if (!m_surRepli) {
        bool indisponible = false;
        try {
            co_await m_principal->supprimer(cle);
            co_return;
        } catch (const ErreurTrousseauIndisponible&) {
            indisponible = true;
        }
        m_surRepli = indisponible;
    }
    co_await m_repli->supprimer(cle);
}

// Uses the default 5000 ms keychain delay and the default file path. That path is computed here
// and depends on the application name, which must be set beforehand.
std::unique_ptr<StockageSecurise> creerStockageSecurise(const QString& service)
{
    return std::make_unique<StockageSecuriseAvecRepli>(std::make_unique<StockageSecuriseTrousseau>(service),
                                                       std::make_unique<StockageSecuriseFichier>());
}
