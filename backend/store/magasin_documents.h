#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include "backend/store/document_stocke.h"
#include "backend/store/ecriture.h"
#include "backend/store/erreur_backend.h"
#include "backend/store/file_declencheurs.h"
#include "backend/store/flux_modifications.h"
#include "backend/store/index_composite.h"
#include "backend/store/moteur_requetes.h"
#include "backend/store/requete_structuree.h"

class BaseSql;
class DepotDocuments;
class FileDeclencheurs;
class LecteursMagasin;
class OperationsAppliquees;
struct LecteurMagasin;
class RelaisModifications;

// An operation identified by its client: applied once, its answer recorded in the commit that
// applies it and given again for a repeated id of the same caller.
struct OperationIdentifiee {
    QString appelant; // uid, empty for an unauthenticated or administrative caller
    QString id;
    std::function<QByteArray(const ResultatValidation&)> reponse; // the answer to record
};

// A commit step's refusal that leaves a trace: the commit is refused whole, then the trace is committed
// alone (the number drawn for a sale that could not be stored, recorded as void).
class RefusAvecTrace final : public ErreurBackend
{
public:
    RefusAvecTrace(CodeStatut statut, const QString& message, QList<Ecriture> trace);

    const QList<Ecriture>& trace() const { return m_trace; }

private:
    QList<Ecriture> m_trace;
};

// A commit that removes a trigger's work from the outbox, refused whole because another server
// sharing the database has done that work already.
class DeclencheurDejaTraite final : public ErreurBackend
{
public:
    DeclencheurDejaTraite();
};

// The document store: the only reader and writer of the documents database, an SQLite file (WAL) or
// a PostgreSQL database that several servers may share. Each commit is one database transaction: all
// its writes apply or none. On SQLite commits are serialised by its write lock; on PostgreSQL the
// transaction is serializable and run again when it loses to another server's, and the commits of the
// other servers sharing the database are published on this store's feed too (RelaisModifications).
// Transactions of the protocol are optimistic and serializable: a commit fails with ABORTED when
// anything its transaction read changed since (a document's update time; a query's result or an
// aggregation's values, run again at the commit). A transaction belongs to the caller that began it;
// one unused for dureeTransactionMs expires. Every commit is published on the change feed afterwards.
// Threads: the store lives on the server's thread, which commits, publishes and reads. Other threads
// may read while a Lecture lives on them (lecturesParalleles()): lire, executer, parcourir, agreger,
// descendants, maintenant and the transactions' calls, nothing else. Shared between them: the open
// transactions (guarded by m_verrouTransactions, never held while a query runs or a visitor is
// called), the commit point (m_verrouPoint: the last commit's date and rank, the date of the commit
// being made and whether it is becoming visible, the latest read time given; held briefly around a
// commit's COMMIT and a Lecture's snapshot, never over a round trip but at a Lecture's last try) and
// the read connections (LecteursMagasin); the depot of each connection,
// with its plans, belongs to the thread using it.
class MagasinDocuments final
{
public:
    using Horloge = std::function<Horodatage()>;
    // Called for each write of a commit, inside its transaction, with the document before and after
    // (none when absent), once every write of the commit is applied; throwing refuses the whole commit.
    // The access rules plug in here.
    using VerificateurEcriture = std::function<void(const QString& chemin,
                                                    const std::optional<DocumentStocke>& avant,
                                                    const std::optional<DocumentStocke>& apres)>;

    // One document changed by a commit, as a commit step sees it: before the commit and as the commit
    // leaves it (none when absent), and the commit's date.
    struct ChangementValidation {
        QString projet;
        QString chemin;
        std::optional<Carte> avant;
        std::optional<Carte> apres;
        Horodatage date;
        bool ecritureCliente = false; // a client's commit, judged by the access rules
        // The documents stored below a document (its subcollections at any depth), as before the commit.
        std::function<QList<DocumentStocke>(const QString& cheminDocument)> descendants;
    };
    // A document as the commit leaves it so far (the stored one when the commit does not write it).
    using LecteurValidation = std::function<std::optional<Carte>(const QString& chemin)>;
    // Run inside each commit's transaction for every document the commit's writes change, after those
    // writes and their checks; the writes it gives join the same commit (they are not shown to the step
    // again); throwing refuses the whole commit. What must hold with the commit is decided here.
    using EtapeValidation =
        std::function<QList<Ecriture>(const ChangementValidation& changement, const LecteurValidation& lire)>;

    struct Options {
        QString fichier;                    // the SQLite file; ":memory:" for a private database
        QString postgres;                   // a PostgreSQL conninfo: that database instead of the file
        Horloge horloge;                    // now; the system clock when empty
        qint64 dureeTransactionMs = 270000; // an unused transaction expires after this
        int transactionsParAppelant = 100;  // open transactions of one caller at most
        // The declared composite indexes (see DepotDocuments); none keeps those of the file.
        std::optional<QList<IndexComposite>> indexComposites;
    };

    // While it lives, the reads of this store on this thread go through a read connection of their
    // own, in one snapshot of the last committed state: a commit is seen whole or not at all, and a
    // commit acknowledged before it began is seen. Its read time (maintenant()) is the snapshot's:
    // not before the last commit it shows, before any commit it does not show. Throws the engine's
    // error when no connection opens.
    class Lecture final
    {
    public:
        explicit Lecture(MagasinDocuments& magasin);
        ~Lecture();
        Lecture(const Lecture&) = delete;
        Lecture& operator=(const Lecture&) = delete;

        // The rank on the feed of the last commit the snapshot shows (ValidationPubliee::numero): the
        // commits published with a higher rank are not in it, on SQLite. On PostgreSQL the other
        // servers' commits may be there before they are published.
        qint64 numeroValidation() const { return m_numero; }

    private:
        MagasinDocuments& m_magasin;
        std::unique_ptr<LecteurMagasin> m_lecteur;
        int m_exceptions = 0;
        qint64 m_numero = 0;
    };

    explicit MagasinDocuments(Options options);
    ~MagasinDocuments();
    MagasinDocuments(const MagasinDocuments&) = delete;
    MagasinDocuments& operator=(const MagasinDocuments&) = delete;

    // Reads; with a transaction id, the versions read are remembered for its commit.
    std::optional<DocumentStocke>
    lire(const QString& projet, const QString& chemin, const QByteArray& transaction = {});
    // The document as an answer passes it on (see DocumentTexte), given to visiteur; false when it
    // does not exist.
    bool lireTexte(const QString& projet,
                   const QString& chemin,
                   const std::function<void(const DocumentTexte&)>& visiteur,
                   const QByteArray& transaction = {});
    ResultatRequete
    executer(const QString& projet, const RequeteStructuree& requete, const QByteArray& transaction = {});
    // The same result one document at a time, none of them kept (see MoteurRequetes::Visiteur);
    // returns the number skipped by the offset.
    qint64 parcourir(const QString& projet,
                     const RequeteStructuree& requete,
                     const MoteurRequetes::Visiteur& visiteur,
                     const QByteArray& transaction = {});
    // The same result as text, for an answer that passes the documents on (MoteurRequetes::parcourirTextes).
    qint64 parcourirTextes(const QString& projet,
                           const RequeteStructuree& requete,
                           const MoteurRequetes::VisiteurTexte& visiteur,
                           const QByteArray& transaction = {});
    // The result of the query engine alone, without the SQL plan (the plan's reference, for tests).
    ResultatRequete executerSansPlan(const QString& projet, const RequeteStructuree& requete);
    // Every document below a document (its subcollections at any depth), ordered by path.
    QList<DocumentStocke>
    descendants(const QString& projet, const QString& cheminDocument, const QByteArray& transaction = {});
    Carte agreger(const QString& projet,
                  const RequeteStructuree& requete,
                  const QList<Agregation>& agregations,
                  const QByteArray& transaction = {});

    // Applies the writes in order, atomically. With a transaction id, checks what it read first and
    // ends it, whatever the outcome. With an operation, records its id and answer in the same commit
    // (an id already recorded refuses the commit: ask reponseOperation first).
    // With declencheurTraite, removes that work from the triggers' outbox in the same commit.
    ResultatValidation valider(const QString& projet,
                               const QList<Ecriture>& ecritures,
                               const QByteArray& transaction = {},
                               const VerificateurEcriture& verificateur = {},
                               const OperationIdentifiee* operation = nullptr,
                               std::optional<qint64> declencheurTraite = std::nullopt);
    // Documents whose writes a trigger reacts to: each such write of a commit is put in the triggers'
    // outbox inside that commit.
    void definirSelecteurDeclencheurs(std::function<bool(const QString& chemin)> selecteur);
    void definirEtapeValidation(EtapeValidation etape);
    // The oldest work of the outbox, none when it is empty.
    std::optional<TravailDeclencheur> premierDeclencheur();
    // The answer recorded for an operation already applied, none when it was not.
    std::optional<QByteArray>
    reponseOperation(const QString& projet, const QString& appelant, const QString& id);

    // appelant: who may use it (uid, empty for an administrative caller). Past the cap of open
    // transactions of that caller, fails with RESOURCE_EXHAUSTED.
    QByteArray commencerTransaction(const QString& projet, bool lectureSeule, const QString& appelant = {});
    void annulerTransaction(const QString& projet, const QByteArray& transaction);
    // Throws the answer of an expired transaction unless the transaction is open and the caller's.
    void verifierTransaction(const QString& projet, const QByteArray& transaction, const QString& appelant);

    // Read time of an answer: now, never before the last commit.
    Horodatage maintenant();
    void viderProjet(const QString& projet);
    // The projects that hold at least one document.
    QStringList projets();

    // Whether other threads may read (a database file or PostgreSQL; a private in-memory database has
    // its one connection).
    bool lecturesParalleles() const { return static_cast<bool>(m_lecteurs); }

    FluxModifications& flux() { return m_flux; }
    // While a commit's writes are verified: every document it writes, as stored before it and as it
    // leaves it; none otherwise, and none on a reading thread.
    const QList<Modification>* ecrituresEnCours() const;

private:
    // A query or an aggregation run in a transaction, with what it gave.
    struct RequeteLue {
        RequeteStructuree requete;
        QList<Agregation> agregations;           // none: a query, its result below
        QList<QPair<QString, qint64>> documents; // path and microseconds of its last write
        qint64 ignores = 0;
        Carte valeurs; // an aggregation's values
    };
    struct TransactionOuverte {
        QString projet;
        QString appelant;
        bool lectureSeule = false;
        QHash<QString, qint64> versionsLues; // path -> microseconds of its last write, 0 when absent
        QList<RequeteLue> requetesLues;
        qint64 expirationMs = 0;
    };

    // The commit itself, in one SQLite transaction.
    ResultatValidation appliquer(const QString& projet,
                                 const QList<Ecriture>& ecritures,
                                 const TransactionOuverte* lue,
                                 const VerificateurEcriture& verificateur,
                                 const OperationIdentifiee* operation,
                                 std::optional<qint64> declencheurTraite);
    // appliquer, run again when the database refuses it for a serialization conflict.
    ResultatValidation appliquerEnReessayant(const QString& projet,
                                             const QList<Ecriture>& ecritures,
                                             const TransactionOuverte* lue,
                                             const VerificateurEcriture& verificateur,
                                             const OperationIdentifiee* operation,
                                             std::optional<qint64> declencheurTraite);
    // Under m_verrouTransactions.
    TransactionOuverte& transactionValide(const QString& projet, const QByteArray& id);
    // Throws the answer of an expired transaction unless it is open.
    void verifierOuverte(const QString& projet, const QByteArray& id);
    // Gives a transaction what a read found, once the read is done; throws as verifierOuverte when
    // the transaction ended meanwhile.
    void noterDans(const QString& projet,
                   const QByteArray& id,
                   const std::function<void(TransactionOuverte&)>& noter);
    // modification: the document's last write, none when it does not exist.
    static void
    noterLecture(TransactionOuverte& t, const QString& chemin, const std::optional<Horodatage>& modification);
    // Each document a walk of a query gives: its path and its last write.
    using NoteLecture = std::function<void(const QString& chemin, const Horodatage& modification)>;
    // Runs parcours (a walk of the query by the engine, which calls its note, none without a
    // transaction, on each document it gives) and notes in the transaction what it gave.
    qint64
    parcourirDans(const QString& projet,
                  const RequeteStructuree& requete,
                  const QByteArray& transaction,
                  const std::function<qint64(MoteurRequetes& moteur, const NoteLecture* note)>& parcours);
    // This thread's depot: its Lecture's, else the writer's.
    DepotDocuments& depot() const;
    static RequeteLue lecture(const RequeteStructuree& requete, const ResultatRequete& resultat);
    // Throws ABORTED when something the transaction read changed since.
    void verifierLectures(const QString& projet, const TransactionOuverte& t);
    void purgerTransactions();
    // Begins the read of base at a known commit: numero, the last commit it shows; gives its read time.
    qint64 commencerLecture(BaseSql& base, qint64& numero);
    // The commit's date, later than the last one and than every read time given, under m_verrouPoint.
    Horodatage reserverDate();
    // The commit is visible to new snapshots: its date and rank are the last ones. Under m_verrouPoint.
    void noterValidation(ValidationPubliee& validation);
    qint64 maintenantUs() const;

    Options m_options;
    std::unique_ptr<BaseSql> m_base;
    std::unique_ptr<DepotDocuments> m_depot;
    std::unique_ptr<OperationsAppliquees> m_operations;
    std::unique_ptr<FileDeclencheurs> m_declencheurs;
    std::function<bool(const QString&)> m_selecteurDeclencheurs;
    EtapeValidation m_etapeValidation;
    FluxModifications m_flux;
    QString m_serveur;                             // this store's name among the servers of one database
    std::unique_ptr<RelaisModifications> m_relais; // on PostgreSQL: the other servers' commits
    std::unique_ptr<LecteursMagasin> m_lecteurs;   // none on a private in-memory database
    const QList<Modification>* m_ecrituresEnCours = nullptr;
    std::mutex m_verrouTransactions;
    QHash<QByteArray, TransactionOuverte> m_transactions; // guarded by m_verrouTransactions
    std::mutex m_verrouPoint;
    std::atomic<qint64> m_derniereDateUs = 0;  // written under m_verrouPoint
    qint64 m_derniereValidation = 0;           // the last commit's rank; guarded by m_verrouPoint
    qint64 m_dateEnCoursUs = 0;                // the commit being made, 0 when none; guarded by m_verrouPoint
    bool m_visibiliteEnCours = false;          // its COMMIT is under way; guarded by m_verrouPoint
    std::condition_variable m_visibiliteFinie; // signalled when m_visibiliteEnCours falls
    qint64 m_plancherUs = 0;                   // the latest read time given; guarded by m_verrouPoint
};
