#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QCoroTask>
#include <QString>

#include "platform/cloud/ecriture_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

class ConnexionSqlite;
class TravailleurSqlite;
struct EtatCopieLocale; // the worker's side of a copy (copie_locale.cpp)

// The kit's persistent local copy for one user and project (one SQLite file): the documents as the
// backend last gave them, with their updateTime, the result of each listened query, and the ordered
// queue of writes not yet confirmed. Each change is one SQLite transaction, so a crash leaves either
// the state before it or after it. Writes are never applied to the stored documents before the
// backend confirms them: what the user sees is the stored documents with the queue applied on top.
//
// The SQLite work runs on a worker thread of its own, in the order it is sent, and answers come back
// in that order. What the backend gave (enregistrer, confirmer, retirer, evincer) is sent without
// waiting; a failure is logged. Reads are awaited and see everything sent before them; the copy must
// outlive them. mettreEnAttente blocks until its write is on disk: a queued write is kept when it
// returns. Destroying the copy waits for the work already sent. An unreadable file fails the reads
// and mettreEnAttente with ErreurCloud "internal".
class CopieLocale final
{
public:
    struct DocumentLocal {
        QString chemin;
        std::optional<Carte> champs; // none: known to be absent
        std::optional<Horodatage> modification;
    };
    struct EcrituresEnAttente {
        qint64 numero = 0; // order of the queue
        QString idOperation;
        std::vector<EcritureCloud> ecritures;
    };

    // What a listener needs of the copy, read together.
    struct Lecture {
        std::map<QString, std::optional<DocumentLocal>> documents; // by path asked; none: unknown
        std::vector<DocumentLocal> candidats;                      // with a query
    };

    // The file is opened by the worker: a failure shows at the first read.
    CopieLocale(const QString& fichier, qint64 tailleMax);
    ~CopieLocale();
    CopieLocale(const CopieLocale&) = delete;
    CopieLocale& operator=(const CopieLocale&) = delete;

    // The file of a user's copy in the folder; the uid and project never become a path themselves.
    static QString fichierPour(const QString& dossier, const QString& projet, const QString& uid);

    // The documents of chemins (none when the copy knows nothing of one) and, with a query, the
    // documents that may answer it: those of its last result when it was listened to, otherwise every
    // existing document of its collection (or collection group).
    QCoro::Task<Lecture>
    lire(std::vector<QString> chemins, std::optional<RequeteCloud> requete = {}, QString racineNoms = {});
    // Documents as the backend gave them (champs none: absent) and, with a query, its result as the
    // backend last gave it, in one transaction. A version older than the one held is ignored.
    void enregistrer(std::vector<DocumentLocal> documents,
                     const RequeteCloud* requete = nullptr,
                     const QString& racineNoms = {},
                     std::vector<QString> resultat = {});
    // Gives the write's number in the queue.
    qint64 mettreEnAttente(const QString& idOperation, const std::vector<EcritureCloud>& ecritures);
    QCoro::Task<std::vector<EcrituresEnAttente>> enAttente();
    // The backend applied the queued writes at this time: they leave the queue and the documents
    // they wrote take their result, together.
    void confirmer(qint64 numero, std::vector<EcritureCloud> ecritures, Horodatage validation);
    // The backend refused them: they leave the queue.
    void retirer(qint64 numero);

    // Past the size limit, removes the least recently used documents that are not protected.
    void evincer(std::set<QString> proteges);
    // Bytes of the stored documents' fields, once the work sent so far has run.
    qint64 taille() const;
    // Whether those bytes exceed the size limit after the work sent so far.
    QCoro::Task<bool> depasseLaLimite();

private:
    using Travail = std::function<void(ConnexionSqlite&, EtatCopieLocale&)>;
    // Runs travail on the worker after what was sent before: sent and logged on failure, or awaited.
    void envoyer(Travail travail);
    // Blocks until travail has run.
    void executer(Travail travail);
    template <typename T>
    QCoro::Task<T> attendre(std::function<T(ConnexionSqlite&, EtatCopieLocale&)> travail);

    std::shared_ptr<EtatCopieLocale> m_etat;
    std::shared_ptr<std::exception_ptr> m_echecOuverture; // set by the worker when the file did not open
    std::unique_ptr<TravailleurSqlite> m_travailleur;
};
