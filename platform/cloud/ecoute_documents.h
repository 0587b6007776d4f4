#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QCoroTask>

#include "platform/cloud/client_documents_rest.h"
#include "platform/cloud/copie_locale.h"
#include "platform/cloud/ecriture_cloud.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/instantanes.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/state/flux.h"

class CanalEcouteCloud;
class Horloge;
class QTimer;
struct IssueEcriture;
struct OptionsCloud;

// A queued write that the backend refused: it was withdrawn from the local copy and the listeners.
struct EcritureRefusee {
    std::vector<EcritureCloud> ecritures;
    ErreurCloud erreur;
};

// Listeners of documents and queries on the listen channel, and the kit's own writes shown in them
// at once (marked as pending) until the backend's result includes them. Writes that fail are
// withdrawn from the listeners.
//
// Without a local copy folder, a pending write changes the documents a listener already holds (or
// the one document it follows), and a document it does not hold appears once the backend confirms.
// With one, the signed-in user's copy (CopieLocale) keeps what the backend sent and the queue of
// writes: a write is queued on disk first, then sent in order (with its operation id, so that the
// backend applies it once however often it is sent); offline (the connectivity flag, or the backend
// unreachable) listeners are answered from the copy with the queue applied, the query evaluated
// here. The queue is sent again at the next start. Queue sending lives in envoi_ecritures.cpp.
//
// With a copy, what a listener publishes is taken when the change comes, then completed by a read of
// the copy on its worker; the reads answer in the order asked, so a listener's results keep their
// order. A result read for a previous user, or for a closed listener, is dropped.
class EcouteDocuments final
{
public:
    EcouteDocuments(const OptionsCloud& options,
                    ClientDocumentsRest& client,
                    const Horloge& horloge,
                    ClientDocumentsRest::FournisseurJeton jeton);
    ~EcouteDocuments();
    EcouteDocuments(const EcouteDocuments&) = delete;
    EcouteDocuments& operator=(const EcouteDocuments&) = delete;

    // After a connection drop, a listener gets its documents again marked as from the cache (the
    // drop is reported there), then the backend's result when the connection is back.
    // A refusal (permission-denied, ...) is the stream's error.
    Flux<InstantaneDocument> ecouter(const RefDocument& document);
    Flux<InstantaneRequete> ecouter(const RequeteCloud& requete);

    // The signed-in user changed (empty: nobody): listeners continue under the new identity (or are
    // refused) and the user's local copy is opened. Calls still waiting on the previous user's
    // queued writes end with "cancelled"; those writes stay queued for that user.
    void changerUtilisateur(const QString& uid);

    // The application's connectivity flag. Offline: no network attempt for listeners and the queue.
    void definirEnLigne(bool enLigne);
    bool enLigne() const { return m_enLigne; }
    bool aCopieLocale() const { return static_cast<bool>(m_copie); }

    // Commits the writes together, shown in the listeners while they are sent. With a local copy
    // the call ends once the backend applied them (or refused them), however long that takes.
    QCoro::Task<> ecrire(std::vector<EcritureCloud> ecritures);

    // From the local copy with the queued writes applied (only with a local copy). None when the
    // copy knows nothing of the document. A user change during the read reads the new user's copy.
    QCoro::Task<std::optional<InstantaneDocument>> lireLocal(RefDocument document);
    QCoro::Task<InstantaneRequete> lireLocal(RequeteCloud requete);
    // Documents the backend gave to a one-shot read (none: absent), kept in the local copy.
    void enregistrerLus(const std::vector<DocumentDistant>& documents,
                        const std::vector<QString>& absents = {});

    // Queued writes refused by the backend, also when nobody awaits them any more.
    Flux<EcritureRefusee> ecrituresRefusees() const { return m_refus.flux(); }

private:
    struct EnAttente {
        quint64 id = 0;
        qint64 numero = 0; // in the local copy's queue; 0 when sent at once
        QString idOperation;
        std::vector<EcritureCloud> ecritures;
        std::optional<Horodatage> validation; // commit time once confirmed
        std::shared_ptr<IssueEcriture> issue; // the awaiting call, if any
    };
    struct Vue;
    struct Photo;
    // Pending writes not in a result's version yet.
    struct AAppliquer {
        bool confirmee = false;
        std::vector<EcritureCloud> ecritures;
    };
    using Documents = std::map<QString, std::optional<Carte>>;
    using Lus = std::map<QString, std::optional<CopieLocale::DocumentLocal>>;

    std::shared_ptr<Vue> ouvrirVue(std::optional<RefDocument> document, std::optional<RequeteCloud> requete);
    void fermerVue(quint64 id);
    // Closes the listener and gives it the error.
    void echouer(quint64 id, std::exception_ptr erreur);
    void publier(Vue& vue);
    QCoro::Task<> publierDepuisCopie(quint64 id, Photo photo);
    void publierPhoto(Vue& vue, Photo photo, CopieLocale::Lecture* lecture);
    void publierTout();
    void oublierConfirmees();
    // The writes not in the version read at lecture yet (all the unconfirmed ones when local).
    std::vector<AAppliquer> aAppliquer(const std::optional<Horodatage>& lecture, bool local) const;
    // Paths of the copy a query's result needs for the writes outside documents (all its unconfirmed
    // writes' paths when documents is null).
    static std::vector<QString> cheminsHorsResultat(const std::vector<AAppliquer>& ecritures,
                                                    const Documents* documents,
                                                    const RequeteCloud& requete);
    // Applies the writes to documents; with a query and the copy's documents (lus), an unconfirmed write
    // may bring in a document of its collection. Gives the paths they changed.
    static std::set<QString> appliquerEnAttente(Documents& documents,
                                                const std::vector<AAppliquer>& ecritures,
                                                const RequeteCloud* requete,
                                                const Lus* lus);
    // A read of the copy and the writes to apply on it, taken together.
    struct LectureLocale {
        CopieLocale::Lecture lecture;
        std::vector<AAppliquer> ecritures;
    };
    // Reads the current user's copy once its queue is loaded: again when the user changed meanwhile.
    QCoro::Task<LectureLocale> lireCopie(std::vector<QString> chemins, std::optional<RequeteCloud> requete);
    // Past the copy's size limit, evicts what no listener or queued write holds; the size counts what
    // the copy was just given only once its worker wrote it, so it is looked at again then.
    void evincer();
    QCoro::Task<> evincerApresEcritures();
    void evincerNonProteges();
    void enregistrerRecus(Vue& vue);

    QCoro::Task<> ecrireDirectement(std::vector<EcritureCloud> ecritures);
    void ouvrirCopie(const QString& uid);
    QCoro::Task<> chargerFile();
    void lancerEnvoi();
    QCoro::Task<> envoyerFile();
    void confirmer(quint64 id, const Horodatage& validation);
    void refuser(quint64 id, const ErreurCloud& erreur);

    ClientDocumentsRest& m_client;
    std::unique_ptr<CanalEcouteCloud> m_canal;
    std::vector<EnAttente> m_enAttente;
    std::map<quint64, std::shared_ptr<Vue>> m_vues;
    quint64 m_suivant = 1;

    QString m_dossierCopie;
    QString m_projet;
    qint64 m_tailleMaxCopie = 0;
    std::shared_ptr<CopieLocale> m_copie; // also held by the reads in progress
    bool m_tailleEnVerification = false;  // a look at the copy's size once written is on its way
    bool m_tailleAVerifier = false;       // and another is due after it
    bool m_fileChargee = true; // the copy's queue is in m_enAttente: listeners and sending may start
    bool m_enLigne = true;
    bool m_envoiEnCours = false;
    quint64 m_generation = 0; // changes with the user's copy: a send of a previous one is ignored
    int m_delaiReessaiMs = 0;
    bool m_jetonARenouveler = false; // the backend answered UNAUTHENTICATED to the last send
    std::unique_ptr<QTimer> m_reessai;
    Emetteur<EcritureRefusee> m_refus;
    std::shared_ptr<bool> m_vivant = std::make_shared<bool>(true);
};
