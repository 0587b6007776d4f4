/*
 * Runs the store's reads, client transactions and commits over one writer connection and, unless
 * the base is in memory, a pool of read connections. A Lecture binds a pooled snapshot to its
 * thread, and depot() then sends that thread's reads there. A client transaction holds no SQL
 * lock: it records the versions and query results it saw, and valider checks them again before
 * writing. appliquer computes the whole commit in memory, writes it in one SQL transaction, then
 * publishes it. m_verrouPoint guards the commit point (dates, ranks, visibility),
 * m_verrouTransactions the open transactions.
 */
#include "backend/store/magasin_documents.h"

#include <algorithm>
#include <chrono>

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QUuid>

#include "backend/store/application_ecritures.h"
#include "backend/store/chemin_document.h"
#include "backend/store/depot_documents.h"
#include "backend/store/erreur_backend.h"
#include "backend/store/file_declencheurs.h"
#include "backend/store/lecteurs_magasin.h"
#include "backend/store/operations_appliquees.h"
#include "backend/store/relais_modifications.h"
#include "platform/postgres/ouverture_base.h"

namespace
{

// A commit that lost to another server's is run again, this many times at most.
constexpr int essaisSerialisation = 20;

// Unknown, expired, another project's or another caller's transaction: the answer is the same, so
// it does not tell which.
[[noreturn]] void refuserTransactionInvalide()
{
    refuserArgument(QStringLiteral("La transaction indiquée a expiré ou n'est plus valide."));
}

// The store this thread reads through a Lecture, and the depot of that read connection.
struct LectureDuFil {
    const MagasinDocuments* magasin = nullptr;
    DepotDocuments* depot = nullptr;
    qint64 dateUs = 0; // its read time
};
// Set by Lecture's constructor and cleared by its destructor, so a Lecture must end on the thread
// that began it, and a thread holds one at a time.
thread_local LectureDuFil lectureDuFil;

} // namespace

MagasinDocuments::Lecture::Lecture(MagasinDocuments& magasin)
    : m_magasin(magasin)
    , m_exceptions(std::uncaught_exceptions())
{
    // An in-memory base has no m_lecteurs, so no Lecture can be opened on it.
    Q_ASSERT(magasin.m_lecteurs && !lectureDuFil.magasin);
    m_lecteur = magasin.m_lecteurs->prendre();
    const qint64 date = magasin.commencerLecture(*m_lecteur->base, m_numero);
    lectureDuFil = {&magasin, m_lecteur->depot.get(), date};
}

// Opens a snapshot on base, puts the rank of the last commit it shows in numero, and returns its
// read date. Rank and snapshot must match exactly, so that a listener can take the feed up from
// numero without losing or repeating a commit.
qint64 MagasinDocuments::commencerLecture(BaseSql& base, qint64& numero)
{
    // The lock is not held over the engine's round trip: a snapshot taken while the last commit stayed
    // the same and none was being made visible shows exactly that commit. Otherwise it is taken again,
    // the last time under the lock.
    constexpr int essais = 3;
    for (int essai = 1;; ++essai) {
        const bool dernier = essai == essais;
        std::unique_lock verrou(m_verrouPoint);
        // The last try holds the lock over the snapshot, which keeps any commit from becoming visible
        // but one whose COMMIT is already under way: that one is waited for.
        if (dernier)
            m_visibiliteFinie.wait(verrou, [this] { return !m_visibiliteEnCours; });
        const qint64 avant = m_derniereValidation;
        const bool calme = !m_visibiliteEnCours;
        if (!dernier)
            verrou.unlock();
        base.commencer(false);
        if (!dernier)
            verrou.lock();
        // If the rank was 7 before the snapshot and is 8 after it, the snapshot may show either
        // commit, so it is dropped and taken again.
        if (dernier || (calme && !m_visibiliteEnCours && m_derniereValidation == avant)) {
            numero = m_derniereValidation;
            // The date is at least the last commit's and stays below the one being applied, which
            // this snapshot does not show. With the last commit at 1000, one in progress at 1005
            // and the clock at 1010, the read is dated 1004.
            qint64 date = std::max(maintenantUs(), m_derniereDateUs.load());
            if (m_dateEnCoursUs != 0)
                date = std::min(date, m_dateEnCoursUs - 1);
            // Raises the floor that reserverDate() must pass, so a later commit cannot take a date
            // at which this read has already reported its state.
            m_plancherUs = std::max(m_plancherUs, date);
            return date;
        }
        verrou.unlock();
        base.annulerTransaction();
    }
}

// Ends the snapshot, then gives the connection back to the pool. The exception count is compared
// with the one at construction, so a Lecture opened while another exception is already unwinding
// still ends normally.
MagasinDocuments::Lecture::~Lecture()
{
    lectureDuFil = {};
    try {
        if (std::uncaught_exceptions() > m_exceptions)
            m_lecteur->base->annulerTransaction();
        else
            m_lecteur->base->validerTransaction();
    } catch (...) {
        // m_lecteur is still owned here, so leaving now destroys it with its connection instead of
        // returning it.
        return; // a connection that cannot end its read is not used again
    }
    m_magasin.m_lecteurs->rendre(std::move(m_lecteur));
}

MagasinDocuments::MagasinDocuments(Options options)
    : m_options(std::move(options))
{
    m_base = ouvrirBaseSql(m_options.fichier, m_options.postgres);
    // Servers starting together create the schema one at a time.
    if (m_base->moteur() == BaseSql::Moteur::Postgres)
        m_base->executerScript(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(verrouSchemaPostgres));
    m_depot = std::make_unique<DepotDocuments>(*m_base, m_options.indexComposites);
    m_operations = std::make_unique<OperationsAppliquees>(*m_base);
    m_declencheurs = std::make_unique<FileDeclencheurs>(*m_base);
    // Starts from the latest stored date, so commit dates keep rising after a restart even if the
    // system clock has gone back.
    m_derniereDateUs = m_depot->derniereModificationUs();
    // An in-memory SQLite base belongs to its own connection; a second one would open another,
    // empty base. Reads then go through the writer.
    if (!m_options.postgres.isEmpty() || m_options.fichier != QLatin1String(":memory:"))
        m_lecteurs = std::make_unique<LecteursMagasin>(m_options.fichier, m_options.postgres, *m_depot);
    if (m_base->moteur() == BaseSql::Moteur::Postgres) {
        RelaisModifications::preparerSchema(*m_base);
        // The lock is held until both the depot's tables and the relay's schema exist.
        m_base->executerScript(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(verrouSchemaPostgres));
        // A new identity at each start, sent along with every commit that this server relays.
        m_serveur = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_relais = std::make_unique<RelaisModifications>(m_options.postgres, m_serveur,
                                                         [this](const ValidationPubliee& recue) {
                                                             // Copied because noterValidation writes into it the
                                                             // rank on this store's own feed. The lock is
                                                             // released before publishing, since a subscriber may
                                                             // open a Lecture, which takes the same lock.
                                                             ValidationPubliee validation = recue;
                                                             {
                                                                 const std::lock_guard verrou(m_verrouPoint);
                                                                 noterValidation(validation);
                                                             }
                                                             m_flux.publier(validation);
                                                         });
    }
}

MagasinDocuments::~MagasinDocuments() = default;

// Chooses the connection by thread: the snapshot of the current Lecture if it is on this store,
// otherwise the writer's depot, which also sees what an unfinished commit has already written.
DepotDocuments& MagasinDocuments::depot() const
{
    return lectureDuFil.magasin == this ? *lectureDuFil.depot : *m_depot;
}

// A thread inside a Lecture gets null, as its snapshot shows nothing of the commit being judged.
const QList<Modification>* MagasinDocuments::ecrituresEnCours() const
{
    return lectureDuFil.magasin == this ? nullptr : m_ecrituresEnCours;
}

qint64 MagasinDocuments::maintenantUs() const
{
    if (m_options.horloge)
        return m_options.horloge().microsecondes();
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Inside a Lecture the time stands still at the read date. Outside, it does not fall below the
// last commit, even if the clock goes back.
Horodatage MagasinDocuments::maintenant()
{
    if (lectureDuFil.magasin == this)
        return Horodatage::depuisMicrosecondes(lectureDuFil.dateUs);
    return Horodatage::depuisMicrosecondes(std::max(maintenantUs(), m_derniereDateUs.load()));
}

// Call with m_verrouPoint held. With the clock at 1000, the last commit at 1000 and a read already
// dated 1004, the result is 1005. m_dateEnCoursUs stays set until the commit is noted or given up,
// and holds the dates of new reads below it.
Horodatage MagasinDocuments::reserverDate()
{
    // Strictly increasing, so that updateTime changes on every write even within one microsecond.
    m_dateEnCoursUs = std::max({maintenantUs(), m_derniereDateUs + 1, m_plancherUs + 1});
    return Horodatage::depuisMicrosecondes(m_dateEnCoursUs);
}

// Call with m_verrouPoint held. Local and relayed commits share one series of ranks; the maximum
// keeps the last date from going back when a relayed commit carries an older one.
void MagasinDocuments::noterValidation(ValidationPubliee& validation)
{
    m_derniereDateUs = std::max(m_derniereDateUs.load(), validation.date.microsecondes());
    validation.numero = ++m_derniereValidation;
}

// Call with m_verrouTransactions held. A transaction whose expiry is this very millisecond is
// kept.
void MagasinDocuments::purgerTransactions()
{
    const qint64 maintenantMs = maintenantUs() / 1000;
    for (auto it = m_transactions.begin(); it != m_transactions.end();) {
        if (it->expirationMs < maintenantMs)
            it = m_transactions.erase(it);
        else
            ++it;
    }
}

// Call with m_verrouTransactions held, and do not keep the reference after releasing it: another
// call may remove the entry. Purging comes first, so an expired transaction is not revived by the
// renewal below; each valid use pushes the expiry back by the full duration.
MagasinDocuments::TransactionOuverte& MagasinDocuments::transactionValide(const QString& projet,
                                                                          const QByteArray& id)
{
    purgerTransactions();
    auto it = m_transactions.find(id);
    if (it == m_transactions.end() || it->projet != projet)
        refuserTransactionInvalide();
    it->expirationMs = maintenantUs() / 1000 + m_options.dureeTransactionMs;
    return *it;
}

void MagasinDocuments::verifierOuverte(const QString& projet, const QByteArray& id)
{
    const std::lock_guard verrou(m_verrouTransactions);
    transactionValide(projet, id);
}

// The lock is not held during the read itself, so the transaction may have ended meanwhile. Its
// validity is therefore checked again, and the read fails rather than go unrecorded.
void MagasinDocuments::noterDans(const QString& projet,
                                 const QByteArray& id,
                                 const std::function<void(TransactionOuverte&)>& noter)
{
    const std::lock_guard verrou(m_verrouTransactions);
    noter(transactionValide(projet, id));
}

// Keeps the first version seen, with 0 for an absent document. If a document is read at version 10
// and again at version 12, 10 stays recorded and the commit will abort.
void MagasinDocuments::noterLecture(TransactionOuverte& t,
                                    const QString& chemin,
                                    const std::optional<Horodatage>& modification)
{
    if (!t.versionsLues.contains(chemin))
        t.versionsLues.insert(chemin, modification ? modification->microsecondes() : 0);
}

// Keeps only paths and versions: a version changes on every write, so comparing it is enough to
// notice a change of content.
MagasinDocuments::RequeteLue MagasinDocuments::lecture(const RequeteStructuree& requete,
                                                       const ResultatRequete& resultat)
{
    RequeteLue l;
    l.requete = requete;
    for (const DocumentStocke& d : resultat.documents)
        l.documents.push_back({d.chemin, d.modification.microsecondes()});
    l.ignores = resultat.ignores;
    return l;
}

// Runs inside the commit's SQL transaction, before any of its writes, and throws ABORTED at the
// first difference.
void MagasinDocuments::verifierLectures(const QString& projet, const TransactionOuverte& t)
{
    const auto abandonner = [](const QString& quoi) {
        throw ErreurBackend(
            CodeStatut::Abandonne,
            QStringLiteral(
                "Trop de contention sur ces documents : %1 a changé depuis sa lecture. Veuillez réessayer.")
                .arg(quoi));
    };
    // An absent document counts as 0 here as in noterLecture, so one created or deleted since its
    // read is noticed too.
    for (auto it = t.versionsLues.cbegin(); it != t.versionsLues.cend(); ++it)
        if (m_depot->versionDe(projet, it.key()).value_or(0) != it.value())
            abandonner(nomDocument(projet, it.key()));
    // A document entering or leaving a query's range changes its result, not a document read.
    for (const RequeteLue& l : t.requetesLues) {
        bool change = false;
        if (l.agregations.isEmpty()) {
            // Run without a transaction id, so that the check is not itself recorded. The lists
            // are compared in order: a document that only changed place in the result also counts
            // as a change.
            const RequeteLue aPresent = lecture(l.requete, executer(projet, l.requete));
            change = aPresent.documents != l.documents || aPresent.ignores != l.ignores;
        } else {
            change = agreger(projet, l.requete, l.agregations) != l.valeurs;
        }
        if (change)
            abandonner(QStringLiteral("le résultat d'une requête sur « %1 »").arg(l.requete.collectionId));
    }
}

// Every read in a transaction follows these steps: check that it is open, read without the lock,
// then record what was seen. An absent document is recorded as well, so its later creation is a
// conflict.
std::optional<DocumentStocke>
MagasinDocuments::lire(const QString& projet, const QString& chemin, const QByteArray& transaction)
{
    if (transaction.isEmpty())
        return depot().lire(projet, chemin);
    verifierOuverte(projet, transaction);
    std::optional<DocumentStocke> doc = depot().lire(projet, chemin);
    noterDans(projet, transaction, [&](TransactionOuverte& t) {
        noterLecture(t, chemin, doc ? std::optional(doc->modification) : std::nullopt);
    });
    return doc;
}

bool MagasinDocuments::lireTexte(const QString& projet,
                                 const QString& chemin,
                                 const std::function<void(const DocumentTexte&)>& visiteur,
                                 const QByteArray& transaction)
{
    if (transaction.isEmpty())
        return depot().lireTexte(projet, chemin, visiteur);
    verifierOuverte(projet, transaction);
    // Stays empty when the visitor is not called, which records the document as absent.
    std::optional<Horodatage> modification;
    const bool trouve = depot().lireTexte(projet, chemin, [&](const DocumentTexte& d) {
        modification = d.modification;
        visiteur(d);
    });
    noterDans(projet, transaction, [&](TransactionOuverte& t) { noterLecture(t, chemin, modification); });
    return trouve;
}

ResultatRequete MagasinDocuments::executer(const QString& projet,
                                           const RequeteStructuree& requete,
                                           const QByteArray& transaction)
{
    ResultatRequete r;
    r.ignores = parcourir(
        projet, requete, [&r](DocumentStocke&& d, qint64) { r.documents.push_back(std::move(d)); },
        transaction);
    return r;
}

qint64 MagasinDocuments::parcourir(const QString& projet,
                                   const RequeteStructuree& requete,
                                   const MoteurRequetes::Visiteur& visiteur,
                                   const QByteArray& transaction)
{
    return parcourirDans(projet, requete, transaction, [&](MoteurRequetes& moteur, const NoteLecture* note) {
        return moteur.parcourir(requete, [&](DocumentStocke&& d, qint64 ignores) {
            // Must come before the move below, which gives the document away.
            if (note)
                (*note)(d.chemin, d.modification);
            visiteur(std::move(d), ignores);
        });
    });
}

qint64 MagasinDocuments::parcourirTextes(const QString& projet,
                                         const RequeteStructuree& requete,
                                         const MoteurRequetes::VisiteurTexte& visiteur,
                                         const QByteArray& transaction)
{
    return parcourirDans(projet, requete, transaction, [&](MoteurRequetes& moteur, const NoteLecture* note) {
        return moteur.parcourirTextes(requete, [&](const DocumentTexte& d, qint64 ignores) {
            // The path is copied into a QString, because the view is valid only during the visit
            // while the record lasts until the commit.
            if (note)
                (*note)(QString::fromUtf8(d.chemin), d.modification);
            visiteur(d, ignores);
        });
    });
}

// Shared by both forms of query. Without a transaction, note is null and nothing is recorded. With
// one, the paths and versions are gathered locally and recorded only after the whole run, so a
// visitor that throws leaves no partial result in the transaction.
qint64 MagasinDocuments::parcourirDans(
    const QString& projet,
    const RequeteStructuree& requete,
    const QByteArray& transaction,
    const std::function<qint64(MoteurRequetes& moteur, const NoteLecture* note)>& parcours)
{
    MoteurRequetes moteur(depot(), projet);
    if (transaction.isEmpty())
        return parcours(moteur, nullptr);
    verifierOuverte(projet, transaction);
    RequeteLue lue;
    lue.requete = requete;
    const NoteLecture note = [&lue](const QString& chemin, const Horodatage& modification) {
        lue.documents.push_back({chemin, modification.microsecondes()});
    };
    const qint64 ignores = parcours(moteur, &note);
    lue.ignores = ignores;
    noterDans(projet, transaction, [&lue](TransactionOuverte& o) {
        // Each document is also recorded individually, before lue is moved from below; a version
        // already noted by an earlier read is kept.
        for (const auto& [chemin, version] : lue.documents)
            if (!o.versionsLues.contains(chemin))
                o.versionsLues.insert(chemin, version);
        o.requetesLues.push_back(std::move(lue));
    });
    return ignores;
}

ResultatRequete MagasinDocuments::executerSansPlan(const QString& projet, const RequeteStructuree& requete)
{
    MoteurRequetes moteur(depot(), projet);
    return moteur.executerSansPlan(requete);
}

QList<DocumentStocke> MagasinDocuments::descendants(const QString& projet,
                                                    const QString& cheminDocument,
                                                    const QByteArray& transaction)
{
    if (transaction.isEmpty())
        return depot().descendants(projet, cheminDocument);
    verifierOuverte(projet, transaction);
    QList<DocumentStocke> documents = depot().descendants(projet, cheminDocument);
    noterDans(projet, transaction, [&documents](TransactionOuverte& t) {
        for (const DocumentStocke& d : documents)
            noterLecture(t, d.chemin, d.modification);
    });
    return documents;
}

// In a transaction the computed values are recorded, not the documents behind them. A count of 3
// that is still 3 at commit, after one document left and another entered, is no conflict.
Carte MagasinDocuments::agreger(const QString& projet,
                                const RequeteStructuree& requete,
                                const QList<Agregation>& agregations,
                                const QByteArray& transaction)
{
    if (!transaction.isEmpty())
        verifierOuverte(projet, transaction);
    MoteurRequetes moteur(depot(), projet);
    Carte valeurs = moteur.agreger(requete, agregations);
    if (!transaction.isEmpty()) {
        RequeteLue l;
        l.requete = requete;
        l.agregations = agregations;
        l.valeurs = valeurs;
        noterDans(projet, transaction,
                  [&l](TransactionOuverte& t) { t.requetesLues.push_back(std::move(l)); });
    }
    return valeurs;
}

QByteArray
MagasinDocuments::commencerTransaction(const QString& projet, bool lectureSeule, const QString& appelant)
{
    const std::lock_guard verrou(m_verrouTransactions);
    purgerTransactions();
    // Counted after the purge and under the same lock as the insertion, so expired transactions do
    // not use up the quota and two simultaneous calls cannot both take the last place.
    const auto ouvertes = std::count_if(m_transactions.cbegin(), m_transactions.cend(),
                                        [&](const TransactionOuverte& t) { return t.appelant == appelant; });
    if (ouvertes >= m_options.transactionsParAppelant)
        throw ErreurBackend(
            CodeStatut::RessourceEpuisee,
            QStringLiteral("Trop de transactions ouvertes : terminez-en ou attendez qu'elles expirent."));
    QByteArray id(16, Qt::Uninitialized);
    // Four quint32 values fill the 16 bytes exactly; the two sizes must change together. The
    // system generator makes the identifier unpredictable.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(id.data()), 4);
    TransactionOuverte t;
    t.projet = projet;
    t.appelant = appelant;
    t.lectureSeule = lectureSeule;
    t.expirationMs = maintenantUs() / 1000 + m_options.dureeTransactionMs;
    m_transactions.insert(id, t);
    return id;
}

void MagasinDocuments::verifierTransaction(const QString& projet,
                                           const QByteArray& transaction,
                                           const QString& appelant)
{
    const std::lock_guard verrou(m_verrouTransactions);
    if (transactionValide(projet, transaction).appelant != appelant)
        refuserTransactionInvalide();
}

void MagasinDocuments::annulerTransaction(const QString& projet, const QByteArray& transaction)
{
    const std::lock_guard verrou(m_verrouTransactions);
    // Called for its check: remove() alone would silently accept an unknown identifier.
    transactionValide(projet, transaction);
    m_transactions.remove(transaction);
}

// Closes the client transaction, checks the fields sent, then applies the commit. Field errors are
// thus found before any SQL transaction is opened, but after the client transaction has ended.
ResultatValidation MagasinDocuments::valider(const QString& projet,
                                             const QList<Ecriture>& ecritures,
                                             const QByteArray& transaction,
                                             const VerificateurEcriture& verificateur,
                                             const OperationIdentifiee* operation,
                                             std::optional<qint64> declencheurTraite)
{
    std::optional<TransactionOuverte> lue;
    if (!transaction.isEmpty()) {
        {
            const std::lock_guard verrou(m_verrouTransactions);
            lue = transactionValide(projet, transaction);
            m_transactions.remove(transaction); // a commit ends its transaction, whatever the outcome
        }
        if (lue->lectureSeule && !ecritures.isEmpty())
            refuserArgument(QStringLiteral("Une transaction en lecture seule ne peut pas écrire."));
    }
    for (const Ecriture& e : ecritures) {
        if (e.genre == Ecriture::Genre::MiseAJour)
            validerChamps(e.champs);
    }

    try {
        return appliquerEnReessayant(projet, ecritures, lue ? &*lue : nullptr, verificateur, operation,
                                     declencheurTraite);
    } catch (const RefusAvecTrace& refus) {
        // The refused commit has written nothing, so its trace goes in a commit of its own,
        // without verifier, operation or trigger. The refusal is then thrown again to the caller.
        if (!refus.trace().isEmpty())
            appliquerEnReessayant(projet, refus.trace(), nullptr, {}, nullptr, std::nullopt);
        throw;
    }
}

// Runs appliquer again from the start on a conflict, so the verifier, the validation step and the
// operation's answer may be called several times for one commit and must not rely on being called
// once. When the tries run out, the conflict becomes ABORTED; other PostgreSQL errors pass
// unchanged.
ResultatValidation MagasinDocuments::appliquerEnReessayant(const QString& projet,
                                                           const QList<Ecriture>& ecritures,
                                                           const TransactionOuverte* lue,
                                                           const VerificateurEcriture& verificateur,
                                                           const OperationIdentifiee* operation,
                                                           std::optional<qint64> declencheurTraite)
{
    try {
        return reessayerSiConflit(
            [&] { return appliquer(projet, ecritures, lue, verificateur, operation, declencheurTraite); },
            essaisSerialisation);
    } catch (const ErreurPostgres& e) {
        if (!e.aReessayer())
            throw;
        throw ErreurBackend(CodeStatut::Abandonne,
                            QStringLiteral("Trop de contention sur ces documents. Veuillez réessayer."));
    }
}

// Computes the final state of each document in etat, has it judged and completed, then writes it
// with its triggers, its operation and its relay message in the one transaction tx. The feed is
// told only after tx.valider().
ResultatValidation MagasinDocuments::appliquer(const QString& projet,
                                               const QList<Ecriture>& ecritures,
                                               const TransactionOuverte* lue,
                                               const VerificateurEcriture& verificateur,
                                               const OperationIdentifiee* operation,
                                               std::optional<qint64> declencheurTraite)
{
    Q_ASSERT(lectureDuFil.magasin != this); // commits are the store's thread's
    TransactionSql tx(*m_base);
    if (lue)
        verifierLectures(projet, *lue);

    const Horodatage date = [this] {
        const std::lock_guard verrou(m_verrouPoint);
        return reserverDate();
    }();
    // Also covers every throw below: a date left reserved would hold back the dates of all later
    // reads, and a visibility flag left set would block commencerLecture's last try.
    const auto finEnCours = qScopeGuard([this] {
        {
            const std::lock_guard verrou(m_verrouPoint);
            m_dateEnCoursUs = 0;
            m_visibiliteEnCours = false;
        }
        m_visibiliteFinie.notify_all();
    });
    // Server time is cut to the millisecond, unlike the modification date: a commit at 1234567
    // microseconds writes 1234000 in the field.
    const Horodatage heureServeur = Horodatage::depuisMillisecondes(date.millisecondes());
    QHash<QString, std::optional<DocumentStocke>> etat;     // state within this commit
    QHash<QString, std::optional<DocumentStocke>> origines; // state before it
    QStringList ordre;
    QList<Modification> aVerifier;
    ResultatValidation res;
    res.dateValidation = date;

    // Reads a document once per commit. etat then follows the writes while origines keeps what was
    // stored; a document loaded only to be read is not added to ordre, so it is not written.
    const auto charger = [&](const QString& chemin) {
        if (!etat.contains(chemin)) {
            std::optional<DocumentStocke> d = m_depot->lire(projet, chemin);
            etat.insert(chemin, d);
            origines.insert(chemin, d);
        }
    };
    const auto appliquerEcriture = [&](const Ecriture& e) {
        charger(e.chemin);
        const std::optional<DocumentStocke> avant = etat.value(e.chemin);
        // Judged against the state left by the earlier writes of this commit: after a delete, a
        // NExistePas precondition on the same path passes.
        verifierPrecondition(e.precondition, avant, nomDocument(projet, e.chemin));
        ResultatEcriture r;
        switch (e.genre) {
        case Ecriture::Genre::Verification:
            break;
        case Ecriture::Genre::Suppression:
            etat.insert(e.chemin, std::nullopt);
            // A path appears once, at its first write, so several writes to a document give one
            // stored write and one published modification.
            if (!ordre.contains(e.chemin))
                ordre.push_back(e.chemin);
            break;
        case Ecriture::Genre::MiseAJour:
        case Ecriture::Genre::Transformation: {
            DocumentStocke apres;
            apres.chemin = e.chemin;
            apres.champs = champsApresMiseAJour(avant, e);
            r.avecTransformations = !e.transformations.isEmpty();
            // Each transformation works on the result of the one before: two increments of 2 on a
            // field holding 5 leave 9.
            for (const Transformation& t : e.transformations)
                r.resultatsTransformations.push_back(appliquerTransformation(apres.champs, t, heureServeur));
            // The fields sent were checked before, but transformations may have made them invalid
            // since.
            if (r.avecTransformations)
                validerChamps(apres.champs);
            // A document deleted and written again in the same commit has no avant here, so it
            // gets a new creation date.
            apres.creation = avant ? avant->creation : date;
            apres.modification = date;
            r.dateModification = date;
            etat.insert(e.chemin, apres);
            if (!ordre.contains(e.chemin))
                ordre.push_back(e.chemin);
            break;
        }
        }
        return std::pair(r, avant);
    };

    for (const Ecriture& e : ecritures) {
        const auto [r, avant] = appliquerEcriture(e);
        // avant is the state just before this write, not before the commit; a verify changes
        // nothing and is not judged.
        if (verificateur && e.genre != Ecriture::Genre::Verification)
            aVerifier.push_back(Modification{e.chemin, avant, etat.value(e.chemin)});
        res.resultats.push_back(r);
    }
    if (!aVerifier.isEmpty()) {
        // Each write is judged once the commit's outcome is known, which ecrituresEnCours() shows.
        QList<Modification> commit;
        for (const QString& chemin : ordre)
            commit.push_back(Modification{chemin, origines[chemin], etat[chemin]});
        m_ecrituresEnCours = &commit;
        // commit is a local list, so the pointer must be cleared even when the verifier throws.
        const auto fin = qScopeGuard([this] { m_ecrituresEnCours = nullptr; });
        for (const Modification& m : aVerifier)
            verificateur(m.chemin, m.avant, m.apres);
    }
    if (m_etapeValidation) {
        const LecteurValidation lecteur = [&](const QString& chemin) -> std::optional<Carte> {
            charger(chemin);
            const std::optional<DocumentStocke> d = etat.value(chemin);
            return d ? std::optional(d->champs) : std::nullopt;
        };
        // Reads what is stored; this commit's writes are still only in etat and do not show here.
        const auto descendants = [&](const QString& chemin) { return m_depot->descendants(projet, chemin); };
        // A copy, because the step's own writes may extend ordre. A path added by them is not
        // passed to the step in its turn.
        const QStringList changes = ordre;
        for (const QString& chemin : changes) {
            const std::optional<DocumentStocke> origine = origines.value(chemin);
            const std::optional<DocumentStocke> final = etat.value(chemin);
            // Absent before and after, such as a document created and deleted by the same commit:
            // there is no change to report.
            if (!origine && !final)
                continue;
            const ChangementValidation changement{projet,
                                                  chemin,
                                                  origine ? std::optional(origine->champs) : std::nullopt,
                                                  final ? std::optional(final->champs) : std::nullopt,
                                                  date,
                                                  static_cast<bool>(verificateur),
                                                  descendants};
            // These writes keep their preconditions, but they are not shown to the verifier and
            // give no entry in the results, which stay aligned with the caller's writes.
            for (const Ecriture& e : m_etapeValidation(changement, lecteur)) {
                if (e.genre == Ecriture::Genre::MiseAJour)
                    validerChamps(e.champs);
                appliquerEcriture(e);
            }
        }
    }

    ValidationPubliee publiee;
    publiee.projet = projet;
    publiee.date = date;
    for (const QString& chemin : ordre) {
        const std::optional<DocumentStocke>& final = etat[chemin];
        if (final)
            m_depot->ecrire(projet, *final);
        else
            m_depot->supprimer(projet, chemin);
        const std::optional<DocumentStocke>& origine = origines[chemin];
        if (origine || final)
            publiee.modifications.push_back(Modification{chemin, origine, final});
        // Queued in the same SQL transaction as the write. Without a selector, no work is queued.
        if ((origine || final) && m_selecteurDeclencheurs && m_selecteurDeclencheurs(chemin))
            m_declencheurs->enregistrer(projet, chemin,
                                        origine ? std::optional(origine->champs) : std::nullopt,
                                        final ? std::optional(final->champs) : std::nullopt);
    }
    // Another server has already applied this work. Throwing before tx.valider() gives up the
    // effects written above instead of applying them twice.
    if (declencheurTraite && !m_declencheurs->retirer(*declencheurTraite))
        throw DeclencheurDejaTraite();
    // The answer is stored with the writes it describes, so a recorded operation is one whose
    // commit went through.
    if (operation)
        m_operations->enregistrer(projet, operation->appelant, operation->id, operation->reponse(res),
                                  date.microsecondes());
    if (m_relais)
        RelaisModifications::publier(*m_base, m_serveur, publiee);
    {
        const std::lock_guard verrou(m_verrouPoint);
        // From here until the rank is noted, a new snapshot may or may not show this commit, so
        // commencerLecture does not accept one taken in between.
        m_visibiliteEnCours = true;
    }
    tx.valider();
    {
        const std::lock_guard verrou(m_verrouPoint);
        // Rank, date and flag change under one lock, so a reader finds this commit either fully
        // noted or still under way.
        noterValidation(publiee);
        m_dateEnCoursUs = 0;
        m_visibiliteEnCours = false;
    }
    m_visibiliteFinie.notify_all();
    // Published without the lock and with its rank set, so a subscriber may read the store from
    // here.
    m_flux.publier(publiee);
    return res;
}

void MagasinDocuments::definirSelecteurDeclencheurs(std::function<bool(const QString&)> selecteur)
{
    m_selecteurDeclencheurs = std::move(selecteur);
}

// The trace is carried by the exception because writes made in the refused commit would be lost
// with it; valider writes it afterwards.
RefusAvecTrace::RefusAvecTrace(CodeStatut statut, const QString& message, QList<Ecriture> trace)
    : ErreurBackend(statut, message)
    , m_trace(std::move(trace))
{
}

DeclencheurDejaTraite::DeclencheurDejaTraite()
    : ErreurBackend(CodeStatut::Abandonne, QStringLiteral("Ce déclencheur a déjà été traité."))
{
}

void MagasinDocuments::definirEtapeValidation(EtapeValidation etape)
{
    m_etapeValidation = std::move(etape);
}

std::optional<TravailDeclencheur> MagasinDocuments::premierDeclencheur()
{
    return m_declencheurs->premier();
}

// Empties the three tables together or not at all. This does not go through appliquer, so nothing
// is published on the feed.
void MagasinDocuments::viderProjet(const QString& projet)
{
    TransactionSql tx(*m_base);
    m_depot->viderProjet(projet);
    m_operations->viderProjet(projet);
    m_declencheurs->viderProjet(projet);
    tx.valider();
}

QStringList MagasinDocuments::projets()
{
    return m_depot->projets();
}

// Gives back the answer that appliquer stored with the commit, which lets a repeated request be
// answered without applying its writes again.
std::optional<QByteArray>
MagasinDocuments::reponseOperation(const QString& projet, const QString& appelant, const QString& id)
{
    return m_operations->reponse(projet, appelant, id);
}
