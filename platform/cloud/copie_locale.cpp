/*
 * Keeps a SQLite copy of cloud documents, the paths each query returned and a queue of writes
 * awaiting confirmation. The SQL runs as tasks given to m_travailleur: envoyer posts one and logs
 * its failure, executer blocks until it ends, attendre lets a coroutine wait for its value. The
 * tasks share EtatCopieLocale, whose size and use counter follow the rows and start from what the
 * constructor's first task loads. A write enters through mettreEnAttente, then confirmer applies
 * it to the documents and removes it, or retirer only removes it. evincer brings the documents
 * back under the size limit, least recently used first.
 */
#include "platform/cloud/copie_locale.h"

#include <atomic>
#include <future>
#include <nlohmann/json.hpp>
#include <utility>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include "platform/cloud/application_locale.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/erreur_sqlite.h"
#include "platform/sqlite/requete_sqlite.h"
#include "platform/sqlite/transaction_sqlite.h"
#include "platform/sqlite/travailleur_sqlite.h"
#include "platform/values/json_texte.h"
#include "platform/values/texte_erreur.h"
#include "platform/values/texte_json_rest.h"

using Json = nlohmann::ordered_json;

Q_LOGGING_CATEGORY(lcCopieLocale, "talvo.cloud.copie")

struct EtatCopieLocale {
    // Limit for taille, in the same bytes; set in the constructor before the worker exists, then
    // only read.
    qint64 tailleMax = 0;
    std::atomic<qint64> taille = 0; // bytes of the stored documents' fields; read on the UI thread too
    // A counter, not a clock: a higher value means a more recent use. It needs no atomic because
    // only the worker's tasks touch it.
    qint64 acces = 0;               // last use stamp
};

namespace
{

// Compared with the version stored in the file. Raising it runs the script again on older files,
// but CREATE IF NOT EXISTS leaves their tables as they are: a changed column needs its own
// statement.
constexpr int versionSchema = 1;

// These names are stored in the queue, so they must stay in step with genreDepuis. A renamed one
// would make writes already queued by an earlier run decode as Definir.
const char* nomGenre(EcritureCloud::Genre g)
{
    switch (g) {
    case EcritureCloud::Genre::Definir:
        return "definir";
    case EcritureCloud::Genre::Fusionner:
        return "fusionner";
    case EcritureCloud::Genre::MettreAJour:
        return "mettreAJour";
    case EcritureCloud::Genre::Supprimer:
        return "supprimer";
    }
    return "definir";
}

EcritureCloud::Genre genreDepuis(const std::string& nom)
{
    if (nom == "fusionner") {
        return EcritureCloud::Genre::Fusionner;
    }
    if (nom == "mettreAJour") {
        return EcritureCloud::Genre::MettreAJour;
    }
    if (nom == "supprimer") {
        return EcritureCloud::Genre::Supprimer;
    }
    return EcritureCloud::Genre::Definir;
}

// The queue's payload: plain JSON with the typed forms of json_texte (sentinels included).
QByteArray encoderEcritures(const std::vector<EcritureCloud>& ecritures)
{
    // The array keeps the order of the writes, which matters when two of them touch the same
    // document.
    Json liste = Json::array();
    for (const EcritureCloud& e : ecritures) {
        liste.push_back({{"genre", nomGenre(e.genre)},
                         {"chemin", e.chemin.toStdString()},
                         {"champs", versJsonSimple(Valeur(e.champs))}});
    }
    return QByteArray::fromStdString(liste.dump());
}

std::vector<EcritureCloud> decoderEcritures(const QByteArray& texte)
{
    const Json liste = Json::parse(texte.constData(), texte.constData() + texte.size());
    std::vector<EcritureCloud> ecritures;
    for (const Json& e : liste) {
        const Valeur champs = depuisJsonSimple(e["champs"]);
        // Fields that are not a map become an empty one, so each decoded write has a map to work
        // on.
        ecritures.emplace_back(genreDepuis(e["genre"].get<std::string>()),
                               QString::fromStdString(e["chemin"].get<std::string>()),
                               champs.estCarte() ? champs.carte() : Carte());
    }
    return ecritures;
}

// The collection holding a document: the document path holding it ("" at the root) and its id.
std::pair<QString, QString> collectionDe(const QString& chemin)
{
    // "clubs/a/notes/n1" gives the parent "clubs/a" and the id "notes"; "clubs/a" gives "" and
    // "clubs".
    const QStringList segments = chemin.split(QLatin1Char('/'));
    const QString id = segments.size() >= 2 ? segments[segments.size() - 2] : QString();
    const QString parent = segments.mid(0, segments.size() - 2).join(QLatin1Char('/'));
    // A null string is replaced by an empty one: the parent column is NOT NULL, and root documents
    // are found by comparing it with ''.
    return {parent.isNull() ? QString(QLatin1String("")) : parent, id};
}

QString cleRequete(const RequeteCloud& requete, const QString& racineNoms)
{
    // The whole query is part of the key, so another filter, order or limit has its own saved
    // result. racineNoms goes into the text as well: enregistrer and lire must be given the same
    // one to meet on a key.
    return requete.cheminParent() + QLatin1Char('|') +
           QString::fromStdString(requete.versStructuredQuery(racineNoms).dump());
}

CopieLocale::DocumentLocal lireLigne(RequeteSqlite& r)
{
    CopieLocale::DocumentLocal d;
    d.chemin = r.texte(0);
    if (!r.estNul(1)) {
        const QByteArray champs = r.texteUtf8(1);
        d.champs = champsDepuisTexteJsonRest(champs);
    }
    if (!r.estNul(2)) {
        d.modification = Horodatage::depuisMicrosecondes(r.entier(2));
    }
    return d;
}

ErreurCloud copieIllisible(const ErreurSqlite& e)
{
    return ErreurCloud(QStringLiteral("internal"),
                       QStringLiteral("La copie locale est illisible : %1").arg(e.message()));
}

// Worker thread.
ConnexionSqlite ouvrir(const QString& fichier)
{
    // SQLite creates the file but not its missing folders.
    QDir().mkpath(QFileInfo(fichier).absolutePath());
    ConnexionSqlite::Options o;
    // With the write-ahead log, NORMAL synchronisation saves disk waits; a power cut may lose the
    // latest commits but does not corrupt the file.
    o.journalWal = true;
    o.synchroneNormal = true;
    ConnexionSqlite c(fichier, o);
    if (c.versionUtilisateur() < versionSchema) {
        // AUTOINCREMENT never gives a number twice, so a late confirmer or retirer cannot remove a
        // newer write. UNIQUE on id_operation refuses to queue the same operation twice.
        c.executerScript(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS documents ("
            "  chemin TEXT PRIMARY KEY,"
            "  parent TEXT NOT NULL,"
            "  collection TEXT NOT NULL,"
            "  champs TEXT,"
            "  modification_us INTEGER,"
            "  taille INTEGER NOT NULL,"
            "  acces INTEGER NOT NULL);"
            "CREATE INDEX IF NOT EXISTS documents_par_collection ON documents (collection, parent);"
            "CREATE INDEX IF NOT EXISTS documents_par_acces ON documents (acces);"
            "CREATE TABLE IF NOT EXISTS resultats (cle TEXT PRIMARY KEY, chemins TEXT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS ecritures_en_attente ("
            "  numero INTEGER PRIMARY KEY AUTOINCREMENT,"
            "  id_operation TEXT NOT NULL UNIQUE,"
            "  ecritures TEXT NOT NULL);"));
        // Set after the script: if the script fails, the version stays low and the next opening
        // runs it again, which IF NOT EXISTS allows.
        c.definirVersionUtilisateur(versionSchema);
    }
    return c;
}

std::optional<CopieLocale::DocumentLocal>
lireDocument(ConnexionSqlite& c, EtatCopieLocale& e, const QString& chemin)
{
    RequeteSqlite& r = c.requeteEnCache(
        QStringLiteral("SELECT chemin, champs, modification_us FROM documents WHERE chemin = ?"));
    r.lierTout(chemin);
    if (!r.etape()) {
        // No row means that the copy knows nothing of this document; a known absence comes back as
        // a DocumentLocal without fields.
        return std::nullopt;
    }
    CopieLocale::DocumentLocal d = lireLigne(r);
    r.reinitialiser();
    RequeteSqlite& acces =
        c.requeteEnCache(QStringLiteral("UPDATE documents SET acces = ? WHERE chemin = ?"));
    // Reading counts as a use and moves the document to the end of evincer's order.
    acces.lierTout(++e.acces, chemin);
    acces.executer();
    return d;
}

void ecrireDocument(ConnexionSqlite& c,
                    EtatCopieLocale& e,
                    const QString& chemin,
                    const std::optional<Carte>& champs,
                    const std::optional<Horodatage>& modification)
{
    RequeteSqlite& actuel =
        c.requeteEnCache(QStringLiteral("SELECT modification_us, taille FROM documents WHERE chemin = ?"));
    actuel.lierTout(chemin);
    qint64 ancienneTaille = 0;
    if (actuel.etape()) {
        const std::optional<qint64> tenue = actuel.entierOptionnel(0);
        ancienneTaille = actuel.entier(1);
        actuel.reinitialiser();
        // A late answer must not replace a newer version: with 2000 held, 1500 is dropped but 2000
        // is written again. When either time is missing the write goes through.
        if (tenue && modification && modification->microsecondes() < *tenue) {
            return;
        }
    }
    // A known absence is stored as NULL with a size of 0, so it adds nothing to the total although
    // it occupies a row.
    const QByteArray texte = champs ? texteChampsJsonRest(*champs) : QByteArray();
    const auto [parent, collection] = collectionDe(chemin);
    RequeteSqlite& r = c.requeteEnCache(
        QStringLiteral("INSERT OR REPLACE INTO documents (chemin, parent, collection, champs, "
                       "modification_us, taille, acces) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    r.lier(1, chemin).lier(2, parent).lier(3, collection);
    if (champs) {
        r.lierTexteUtf8(4, texte);
    } else {
        r.lier(4, nullptr);
    }
    if (modification) {
        r.lier(5, modification->microsecondes());
    } else {
        r.lier(5, nullptr);
    }
    r.lier(6, qint64(texte.size())).lier(7, ++e.acces);
    r.executer();
    // Only the difference is added: replacing 300 bytes by 120 changes the total by -180, and a
    // new row adds its full size.
    e.taille += texte.size() - ancienneTaille;
}

std::vector<CopieLocale::DocumentLocal> lireCandidats(ConnexionSqlite& c,
                                                      EtatCopieLocale& e,
                                                      const QString& cle,
                                                      const QString& parent,
                                                      const QString& idCollection,
                                                      bool groupe)
{
    std::vector<CopieLocale::DocumentLocal> documents;
    // Two sources. If this exact query was saved, its list is followed in the saved order;
    // otherwise the documents held for the collection are returned with neither the query's
    // filters nor its order applied, for the caller to apply.
    RequeteSqlite& resultat = c.requeteEnCache(QStringLiteral("SELECT chemins FROM resultats WHERE cle = ?"));
    resultat.lierTout(cle);
    if (resultat.etape()) {
        const QByteArray texte = resultat.texteUtf8(0);
        resultat.reinitialiser();
        for (const Json& chemin : Json::parse(texte.constData(), texte.constData() + texte.size())) {
            // A listed document may since have been evicted or recorded as absent; it is skipped
            // and the rest of the list still serves.
            if (auto d = lireDocument(c, e, QString::fromStdString(chemin.get<std::string>()));
                d && d->champs) {
                documents.push_back(std::move(*d));
            }
        }
        // An empty saved list ends here too: the query is known to have no result, so the whole
        // collection is not offered instead.
        return documents;
    }
    // For a group, ?2 is the ancestor: "clubs/a" accepts the parents "clubs/a" and "clubs/a/x/y"
    // but not "clubs/ab", thanks to the added slash, and '' accepts every parent. substr compares
    // literally, where LIKE would treat "_" or "%" in an id as a wildcard.
    RequeteSqlite r = c.preparer(
        groupe
            ? QStringLiteral("SELECT chemin, champs, modification_us FROM documents WHERE collection = ?1 "
                             "AND champs IS NOT NULL"
                             " AND (?2 = '' OR parent = ?2 OR substr(parent, 1, length(?2) + 1) = ?2 || '/')")
            : QStringLiteral("SELECT chemin, champs, modification_us FROM documents WHERE collection = ?1 "
                             "AND parent = ?2 AND champs IS NOT NULL"));
    r.lier(1, idCollection).lier(2, parent);
    while (r.etape()) {
        documents.push_back(lireLigne(r));
    }
    return documents;
}

void retirerDeLaFile(ConnexionSqlite& c, qint64 numero)
{
    // A number no longer in the queue deletes nothing and is not an error.
    RequeteSqlite& r = c.requeteEnCache(QStringLiteral("DELETE FROM ecritures_en_attente WHERE numero = ?"));
    r.lierTout(numero);
    r.executer();
}

} // namespace

CopieLocale::CopieLocale(const QString& fichier, qint64 tailleMax)
    : m_etat(std::make_shared<EtatCopieLocale>())
    , m_echecOuverture(std::make_shared<std::exception_ptr>())
{
    m_etat->tailleMax = tailleMax;
    // A statement never runs when the file did not open: its failure is kept for executer.
    m_travailleur = std::make_unique<TravailleurSqlite>([fichier, echec = m_echecOuverture]() {
        try {
            return ouvrir(fichier);
        } catch (...) {
            *echec = std::current_exception();
            throw;
        }
    });
    envoyer([](ConnexionSqlite& c, EtatCopieLocale& e) {
        // Rebuilds both counters from the rows. COALESCE covers the empty table, where SUM and MAX
        // give NULL, and continuing from the highest stamp ranks new uses above those of earlier
        // runs.
        RequeteSqlite r = c.preparer(
            QStringLiteral("SELECT COALESCE(SUM(taille), 0), COALESCE(MAX(acces), 0) FROM documents"));
        r.etape();
        e.taille = r.entier(0);
        e.acces = r.entier(1);
    });
}

CopieLocale::~CopieLocale() = default;

void CopieLocale::envoyer(Travail travail)
{
    // Returns without waiting, so the caller does not learn of a failure. The task holds the
    // shared state rather than this, and must own whatever else it uses.
    m_travailleur->soumettre(
        [etat = m_etat, travail = std::move(travail)](ConnexionSqlite& c) { travail(c, *etat); },
        [](std::exception_ptr erreur) {
            if (erreur)
                qCWarning(lcCopieLocale).noquote() << "copie locale :" << texteErreur(erreur);
        });
}

void CopieLocale::executer(Travail travail)
{
    // Blocks the calling thread until the task ends, which lets a task capture the caller's locals
    // by reference. Calling it from a worker task would make the worker wait for itself.
    auto fin = std::make_shared<std::promise<void>>();
    std::future<void> attente = fin->get_future();
    m_travailleur->soumettre(
        // The promise lives in the statement only: one the worker never ran (the file did not open) is
        // broken when the statement is dropped.
        [etat = m_etat, travail = std::move(travail), fin = std::move(fin)](ConnexionSqlite& c) {
            // The exception travels through the promise to the waiting thread, which is why the
            // completion callback below has nothing to do.
            try {
                travail(c, *etat);
                fin->set_value();
            } catch (...) {
                fin->set_exception(std::current_exception());
            }
        },
        [](std::exception_ptr) {});
    try {
        attente.get();
    } catch (const ErreurSqlite& e) {
        throw copieIllisible(e);
    } catch (const std::future_error&) {
        // A broken promise says only that the task was dropped. The useful cause is the opening
        // failure kept by the constructor; if there is none, the future's own error goes on.
        try {
            if (*m_echecOuverture)
                std::rethrow_exception(*m_echecOuverture);
        } catch (const ErreurSqlite& e) {
            throw copieIllisible(e);
        }
        throw;
    }
}

template <typename T>
QCoro::Task<T> CopieLocale::attendre(std::function<T(ConnexionSqlite&, EtatCopieLocale&)> travail)
{
    std::function<T(ConnexionSqlite&)> surConnexion =
        [etat = m_etat, travail = std::move(travail)](ConnexionSqlite& c) { return travail(c, *etat); };
    QCoro::Task<T> tache = m_travailleur->executer<T>(std::move(surConnexion));
    // The optional carries the value out of the try block without requiring T to have a default
    // constructor.
    std::optional<T> resultat;
    try {
        resultat.emplace(co_await tache);
    } catch (const ErreurSqlite& e) {
        throw copieIllisible(e);
    }
    co_return std::move(*resultat);
}

qint64 CopieLocale::taille() const
{
    // May lag behind what the caller has just sent, since tasks still waiting have not been
    // counted.
    return m_etat->taille;
}

QCoro::Task<bool> CopieLocale::depasseLaLimite()
{
    // Asked on the worker, which is where the total changes. Being exactly at the limit is not
    // over it, as in evincer.
    return attendre<bool>([](ConnexionSqlite&, EtatCopieLocale& e) { return e.taille > e.tailleMax; });
}

QString CopieLocale::fichierPour(const QString& dossier, const QString& projet, const QString& uid)
{
    // The line feed keeps the pairs "ab","c" and "a","bc" apart. 32 of the 64 hexadecimal digits
    // are kept, that is 128 bits. Changing this recipe would leave existing copies unfound, along
    // with their queued writes.
    const QByteArray empreinte =
        QCryptographicHash::hash((projet + QLatin1Char('\n') + uid).toUtf8(), QCryptographicHash::Sha256);
    return QDir(dossier).filePath(
        QStringLiteral("copie_%1.sqlite").arg(QString::fromLatin1(empreinte.toHex().left(32))));
}

void CopieLocale::enregistrer(std::vector<DocumentLocal> documents,
                              const RequeteCloud* requete,
                              const QString& racineNoms,
                              std::vector<QString> resultat)
{
    // Computed before sending, because requete is a plain pointer that may no longer be valid when
    // the task runs.
    std::optional<QString> cle;
    if (requete) {
        cle = cleRequete(*requete, racineNoms);
    }
    envoyer([documents = std::move(documents), cle = std::move(cle),
             resultat = std::move(resultat)](ConnexionSqlite& c, EtatCopieLocale& e) {
        // The documents and the list naming them are committed together, so a failure does not
        // leave a new list without its documents.
        TransactionSqlite tx(c);
        for (const DocumentLocal& d : documents) {
            ecrireDocument(c, e, d.chemin, d.champs, d.modification);
        }
        if (cle) {
            // An empty resultat is saved as "[]", which lireCandidats reads as a known empty
            // result. Without a query, the saved lists stay untouched.
            Json liste = Json::array();
            for (const QString& chemin : resultat) {
                liste.push_back(chemin.toStdString());
            }
            RequeteSqlite& r = c.requeteEnCache(
                QStringLiteral("INSERT OR REPLACE INTO resultats (cle, chemins) VALUES (?, ?)"));
            r.lier(1, *cle).lierTexteUtf8(2, QByteArray::fromStdString(liste.dump()));
            r.executer();
        }
        tx.valider();
    });
}

QCoro::Task<CopieLocale::Lecture>
CopieLocale::lire(std::vector<QString> chemins, std::optional<RequeteCloud> requete, QString racineNoms)
{
    struct Candidats {
        QString cle;
        QString parent;
        QString idCollection;
        bool groupe = false;
    };
    std::optional<Candidats> demande;
    if (requete) {
        demande =
            Candidats{cleRequete(*requete, racineNoms),
                      requete->cheminParent().isNull() ? QString(QLatin1String("")) : requete->cheminParent(),
                      requete->idCollection(), requete->estGroupe()};
    }
    std::function<Lecture(ConnexionSqlite&, EtatCopieLocale&)> travail =
        [chemins = std::move(chemins), demande = std::move(demande)](ConnexionSqlite& c, EtatCopieLocale& e) {
            Lecture lecture;
            // Even reads write here, since each one stamps its document; a single transaction
            // makes that one commit and gives one consistent view.
            TransactionSqlite tx(c);
            for (const QString& chemin : chemins) {
                // Each requested path gets an entry, empty when the copy has no row for it, so the
                // caller can tell which documents to fetch.
                lecture.documents.insert_or_assign(chemin, lireDocument(c, e, chemin));
            }
            if (demande) {
                lecture.candidats = lireCandidats(c, e, demande->cle, demande->parent, demande->idCollection,
                                                  demande->groupe);
            }
            tx.valider();
            return lecture;
        };
    QCoro::Task<Lecture> tache = attendre(std::move(travail));
    Lecture lecture = co_await tache;
    co_return lecture;
}

qint64 CopieLocale::mettreEnAttente(const QString& idOperation, const std::vector<EcritureCloud>& ecritures)
{
    const QByteArray texte = encoderEcritures(ecritures);
    qint64 numero = 0;
    // Waits for the insertion, so the write is in the queue before its number is returned. An
    // idOperation already queued fails on the UNIQUE column.
    executer([&](ConnexionSqlite& c, EtatCopieLocale&) {
        RequeteSqlite& r = c.requeteEnCache(
            QStringLiteral("INSERT INTO ecritures_en_attente (id_operation, ecritures) VALUES (?, ?)"));
        r.lier(1, idOperation).lierTexteUtf8(2, texte);
        r.executer();
        // Read in the same task as the insertion, before another insertion on this connection can
        // change it.
        numero = c.dernierIdInsere();
    });
    return numero;
}

QCoro::Task<std::vector<CopieLocale::EcrituresEnAttente>> CopieLocale::enAttente()
{
    std::function<std::vector<EcrituresEnAttente>(ConnexionSqlite&, EtatCopieLocale&)> travail =
        [](ConnexionSqlite& c, EtatCopieLocale&) {
            std::vector<EcrituresEnAttente> file;
            // The numbers grow with each insertion, so this order is the one in which the writes
            // were queued.
            RequeteSqlite r = c.preparer(QStringLiteral(
                "SELECT numero, id_operation, ecritures FROM ecritures_en_attente ORDER BY numero"));
            while (r.etape()) {
                file.push_back({r.entier(0), r.texte(1), decoderEcritures(r.texteUtf8(2))});
            }
            return file;
        };
    QCoro::Task<std::vector<EcrituresEnAttente>> tache = attendre(std::move(travail));
    std::vector<EcrituresEnAttente> file = co_await tache;
    co_return file;
}

void CopieLocale::confirmer(qint64 numero, std::vector<EcritureCloud> ecritures, Horodatage validation)
{
    envoyer([numero, ecritures = std::move(ecritures), validation](ConnexionSqlite& c, EtatCopieLocale& e) {
        // The documents change and the queue entry goes in one commit: after a failure the entry
        // is still there.
        TransactionSqlite tx(c);
        for (const EcritureCloud& ecriture : ecritures) {
            // Read again for each write, so that a Definir followed by a MettreAJour on the same
            // path builds on the first one's result.
            const std::optional<DocumentLocal> avant = lireDocument(c, e, ecriture.chemin);
            // A document the copy never held is left for the next read: its other fields are unknown.
            if (!avant && ecriture.genre != EcritureCloud::Genre::Definir &&
                ecriture.genre != EcritureCloud::Genre::Supprimer) {
                continue;
            }
            // Writes of one batch share the same validation time; ecrireDocument refuses only
            // strictly older versions, so the second write to a path is accepted. A newer version
            // already held is kept.
            ecrireDocument(c, e, ecriture.chemin,
                           appliquerLocalement(avant ? avant->champs : std::nullopt, ecriture, validation),
                           validation);
        }
        retirerDeLaFile(c, numero);
        tx.valider();
    });
}

void CopieLocale::retirer(qint64 numero)
{
    // The documents stay as they are: a queued write reaches them only through confirmer.
    envoyer([numero](ConnexionSqlite& c, EtatCopieLocale&) { retirerDeLaFile(c, numero); });
}

void CopieLocale::evincer(std::set<QString> proteges)
{
    envoyer([proteges = std::move(proteges)](ConnexionSqlite& c, EtatCopieLocale& e) {
        // Checked when the task runs, as the total may have changed since the call.
        if (e.taille <= e.tailleMax) {
            return;
        }
        TransactionSqlite tx(c);
        // The paths are collected first and deleted once the SELECT is finished, so that rows do
        // not disappear under a running read.
        std::vector<std::pair<QString, qint64>> retires;
        {
            RequeteSqlite r =
                c.preparer(QStringLiteral("SELECT chemin, taille FROM documents ORDER BY acces"));
            qint64 taille = e.taille;
            // With a limit of 100 and a total of 130, rows of 20 then 15 bring it to 110 then 95,
            // and the reading stops there.
            while (taille > e.tailleMax && r.etape()) {
                const QString chemin = r.texte(0);
                // Protected documents are passed over and stay counted, so the total can remain
                // above the limit when they fill it.
                if (!proteges.contains(chemin)) {
                    retires.emplace_back(chemin, r.entier(1));
                    taille -= r.entier(1);
                }
            }
        }
        RequeteSqlite& suppression =
            c.requeteEnCache(QStringLiteral("DELETE FROM documents WHERE chemin = ?"));
        for (const auto& [chemin, taille] : retires) {
            suppression.effacer();
            suppression.lierTout(chemin);
            suppression.executer();
            // Only document rows go. Saved lists may still name them, which lireCandidats
            // tolerates, and the queued writes are untouched.
            e.taille -= taille;
        }
        tx.valider();
    });
}
