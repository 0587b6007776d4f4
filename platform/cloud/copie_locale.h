#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QString>

#include "platform/cloud/ecriture_cloud.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

class ConnexionSqlite;
class RequeteCloud;
class TravailleurSqlite;
struct EtatCopieLocale; // the worker's side of a copy (copie_locale.cpp)

// The kit's persistent local copy for one user and project (one SQLite file): the documents as the
// backend last gave them, with their updateTime, the result of each listened query, and the ordered
// queue of writes not yet confirmed. Each change is one SQLite transaction, so a crash leaves either
// the state before it or after it. Writes are never applied to the stored documents before the
// backend confirms them: what the user sees is the stored documents with the queue applied on top.
//
// The SQLite work runs on a worker thread of its own, in the order it is sent. What the backend gave
// (enregistrer, confirmer, retirer, evincer) is sent without waiting; a failure is logged. Reads and
// mettreEnAttente wait for the worker, after everything sent before them: a queued write is on disk
// when mettreEnAttente returns. Destroying the copy waits for the work already sent.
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

    // Throws ErreurCloud "internal" when the file cannot be opened.
    CopieLocale(const QString& fichier, qint64 tailleMax);
    ~CopieLocale();
    CopieLocale(const CopieLocale&) = delete;
    CopieLocale& operator=(const CopieLocale&) = delete;

    // The file of a user's copy in the folder; the uid and project never become a path themselves.
    static QString fichierPour(const QString& dossier, const QString& projet, const QString& uid);

    // None when the copy knows nothing of the document.
    std::optional<DocumentLocal> lire(const QString& chemin);
    // Documents as the backend gave them (champs none: absent) and, with a query, its result as the
    // backend last gave it, in one transaction. A version older than the one held is ignored.
    void enregistrer(std::vector<DocumentLocal> documents,
                     const RequeteCloud* requete = nullptr,
                     const QString& racineNoms = {},
                     std::vector<QString> resultat = {});
    // The documents that may answer the query: those of its last result when it was listened to,
    // otherwise every existing document of its collection (or collection group).
    std::vector<DocumentLocal> candidats(const RequeteCloud& requete, const QString& racineNoms);

    // Gives the write's number in the queue.
    qint64 mettreEnAttente(const QString& idOperation, const std::vector<EcritureCloud>& ecritures);
    std::vector<EcrituresEnAttente> enAttente();
    // The backend applied the queued writes at this time: they leave the queue and the documents
    // they wrote take their result, together.
    void confirmer(qint64 numero, std::vector<EcritureCloud> ecritures, Horodatage validation);
    // The backend refused them: they leave the queue.
    void retirer(qint64 numero);

    // Past the size limit, removes the least recently used documents that are not protected.
    void evincer(std::set<QString> proteges);
    // Bytes of the stored documents' fields, once the work sent so far has run.
    qint64 taille() const;

private:
    using Travail = std::function<void(ConnexionSqlite&, EtatCopieLocale&)>;
    // Runs travail on the worker after what was sent before: sent and logged on failure, or awaited.
    void envoyer(Travail travail);
    void executer(Travail travail);

    std::shared_ptr<EtatCopieLocale> m_etat;
    std::unique_ptr<TravailleurSqlite> m_travailleur;
};
