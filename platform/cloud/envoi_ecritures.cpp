// EcouteDocuments' queue of writes: queued in the local copy, sent in order, confirmed or refused.

#include <algorithm>
#include <coroutine>
#include <nlohmann/json.hpp>
#include <utility>

#include <QLoggingCategory>
#include <QTimer>

#include "platform/cloud/codes_erreur_cloud.h"
#include "platform/cloud/copie_locale.h"
#include "platform/cloud/ecoute_documents.h"
#include "platform/sqlite/erreur_sqlite.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/uuid.h"

Q_LOGGING_CATEGORY(lcEnvoiEcritures, "talvo.cloud.ecritures")

namespace
{

constexpr int delaiReessaiInitialMs = 200;
constexpr int delaiReessaiMaxMs = 5000;

} // namespace

// The outcome of a queued write, for the call that awaits it.
struct IssueEcriture {
    bool finie = false;
    std::exception_ptr erreur;
    // The suspended call, null while nobody waits; there is room for one.
    std::coroutine_handle<> attente;

    // The awaiting call resumes inside this function and may change the queue or destroy its
    // owner, so callers finish their own work first and hold the issue through a local shared_ptr.
    void terminer(std::exception_ptr e)
    {
        finie = true;
        erreur = std::move(e);
        // The handle is taken out before it is resumed, so that a second call to terminer cannot
        // resume it again.
        if (const auto h = std::exchange(attente, {})) {
            h.resume();
        }
    }
};

namespace
{

struct AttenteIssue {
    std::shared_ptr<IssueEcriture> issue;

    // When the outcome came before the await, the call does not suspend and await_resume returns
    // or throws at once.
    bool await_ready() const noexcept { return issue->finie; }
    void await_suspend(std::coroutine_handle<> h) noexcept { issue->attente = h; }
    void await_resume() const
    {
        if (issue->erreur) {
            std::rethrow_exception(issue->erreur);
        }
    }
};

} // namespace

QCoro::Task<> EcouteDocuments::ecrire(std::vector<EcritureCloud> ecritures)
{
    if (!m_copie) {
        co_await ecrireDirectement(std::move(ecritures));
        co_return;
    }
    // A malformed write is refused now, never queued.
    for (const EcritureCloud& e : ecritures) {
        // Encoded for the exception it may throw; the JSON itself is dropped.
        e.versJsonCommit(m_client.racineNoms());
    }
    EnAttente nouvelle;
    nouvelle.id = m_suivant++;
    nouvelle.idOperation = uuidV4();
    try {
        // The disk comes first: if this throws, m_enAttente is unchanged and listeners have shown
        // nothing.
        nouvelle.numero = m_copie->mettreEnAttente(nouvelle.idOperation, ecritures);
    } catch (const ErreurSqlite& e) {
        throw ErreurCloud(QStringLiteral("internal"),
                          QStringLiteral("L'écriture n'a pas pu être mise en attente : %1").arg(e.message()));
    }
    nouvelle.ecritures = std::move(ecritures);
    // A second owner, because the queue entry is moved away below and may be erased before this
    // call resumes.
    auto issue = std::make_shared<IssueEcriture>();
    nouvelle.issue = issue;
    m_enAttente.push_back(std::move(nouvelle));
    publierTout();
    lancerEnvoi();
    AttenteIssue attente{issue};
    co_await attente;
}

void EcouteDocuments::ouvrirCopie(const QString& uid)
{
    if (m_dossierCopie.isEmpty()) {
        return;
    }
    // A send or a queue load still waiting for the previous copy compares this number when it
    // wakes, and gives up.
    ++m_generation;
    // The send of the previous generation returns without clearing this flag, so it is cleared
    // here or the new queue would not start.
    m_envoiEnCours = false;
    m_reessai->stop();
    std::vector<std::shared_ptr<IssueEcriture>> interrompues;
    // Removes the entries from memory, while the previous user's copy keeps its queue on disk.
    // Writes sent directly have numero 0 and stay.
    std::erase_if(m_enAttente, [&interrompues](const EnAttente& a) {
        if (a.numero != 0 && a.issue) {
            interrompues.push_back(a.issue);
        }
        return a.numero != 0;
    });
    // What the previous user's listeners received belongs to that user's copy.
    for (const auto& [cle, v] : m_vues) {
        enregistrerRecus(*v);
    }
    m_copie.reset();
    m_fileChargee = true;
    if (!uid.isEmpty()) {
        m_copie = std::make_shared<CopieLocale>(CopieLocale::fichierPour(m_dossierCopie, m_projet, uid),
                                                m_tailleMaxCopie);
        // Holds sending back until chargerFile has put the stored queue in front.
        m_fileChargee = false;
        lancerDetache(chargerFile());
    }
    publierTout();
    lancerEnvoi();
    const auto erreur = std::make_exception_ptr(ErreurCloud(
        QStringLiteral("cancelled"), QStringLiteral("L'utilisateur a changé : l'écriture reste en attente et "
                                                    "sera envoyée à sa prochaine connexion.")));
    // Done last, since a resumed call may write again or change the user; the loop touches local
    // variables only.
    for (const auto& issue : interrompues) {
        issue->terminer(erreur);
    }
}

// The queue the copy kept goes before the writes queued while it was read.
QCoro::Task<> EcouteDocuments::chargerFile()
{
    // Kept in the coroutine's frame, so that after the await it can tell whether this object still
    // exists before reading a member.
    const std::shared_ptr<bool> vivant = m_vivant;
    const quint64 generation = m_generation;
    // Keeps the copy alive during the read, even if a change of user resets m_copie.
    const std::shared_ptr<CopieLocale> copie = m_copie;
    QCoro::Task<std::vector<CopieLocale::EcrituresEnAttente>> lecture = copie->enAttente();
    std::vector<CopieLocale::EcrituresEnAttente> file;
    std::optional<QString> echec;
    try {
        file = co_await lecture;
    } catch (const Erreur& e) {
        echec = e.message();
    }
    if (!*vivant || generation != m_generation) {
        co_return;
    }
    if (echec) {
        qCWarning(lcEnvoiEcritures) << "copie locale indisponible :" << *echec;
        m_copie.reset();
    } else {
        // The first entry queued while the read ran. With entries numbered 0, 7 in memory and 5, 6
        // loaded, inserting here gives 0, 5, 6, 7, so the sending order follows the queue's.
        const auto suivantes = std::find_if(m_enAttente.begin(), m_enAttente.end(),
                                            [](const EnAttente& a) { return a.numero != 0; });
        std::vector<EnAttente> chargees;
        for (CopieLocale::EcrituresEnAttente& e : file) {
            // Loaded entries have no issue, as no call awaits them; a refusal of one is reported
            // through m_refus alone.
            chargees.push_back(
                {m_suivant++, e.numero, e.idOperation, std::move(e.ecritures), std::nullopt, nullptr});
        }
        m_enAttente.insert(suivantes, std::make_move_iterator(chargees.begin()),
                           std::make_move_iterator(chargees.end()));
    }
    m_fileChargee = true;
    publierTout();
    lancerEnvoi();
}

void EcouteDocuments::lancerEnvoi()
{
    // One send at a time keeps the writes in order. Callers need not test these conditions
    // themselves.
    if (!m_copie || !m_fileChargee || !m_enLigne || m_envoiEnCours) {
        return;
    }
    const bool aEnvoyer = std::any_of(m_enAttente.begin(), m_enAttente.end(),
                                      [](const EnAttente& a) { return a.numero != 0 && !a.validation; });
    if (aEnvoyer) {
        // Set before the coroutine starts, because it may run at once and clear the flag before
        // lancerDetache returns.
        m_envoiEnCours = true;
        lancerDetache(envoyerFile());
    }
}

QCoro::Task<> EcouteDocuments::envoyerFile()
{
    const std::shared_ptr<bool> vivant = m_vivant;
    const quint64 generation = m_generation;
    while (m_enLigne) {
        // Takes the oldest unconfirmed write, looked up again at each round because the queue can
        // change during an await.
        const auto it = std::find_if(m_enAttente.begin(), m_enAttente.end(),
                                     [](const EnAttente& a) { return a.numero != 0 && !a.validation; });
        if (it == m_enAttente.end()) {
            break;
        }
        // Copies are taken because the iterator may not survive the awaits below; the entry is
        // found again by its id.
        const quint64 id = it->id;
        const QString idOperation = it->idOperation;
        std::vector<EcritureCloud> ecritures = it->ecritures;
        std::optional<Horodatage> validation;
        std::optional<ErreurCloud> refus;
        bool jetonPret = true;
        if (std::exchange(m_jetonARenouveler, false)) {
            try {
                co_await m_client.renouvelerJeton();
            } catch (const Erreur& e) {
                // No new token (backend unreachable, account disabled): the write waits.
                qCInfo(lcEnvoiEcritures) << "jeton non renouvelé :" << e.message();
                jetonPret = false;
                m_jetonARenouveler = true;
            }
        }
        try {
            if (jetonPret) {
                validation = co_await m_client.valider(std::move(ecritures), {}, idOperation);
            }
        } catch (const ErreurCloud& e) {
            // A transient failure keeps the write queued, sent again with the same operation id: when the
            // backend applied it before the answer was lost, it answers the repeat with its first answer.
            if (e.code() == QLatin1String("unauthenticated")) {
                // Not a refusal: the write stays queued, and the next attempt renews the token
                // before sending.
                m_jetonARenouveler = true;
            } else if (!e.estEchecReseau() && !estCodePassager(e.code())) {
                refus = e;
            }
            if (!refus) {
                qCInfo(lcEnvoiEcritures) << "écriture" << idOperation
                                         << "gardée pour un nouvel essai :" << e.code() << e.message();
            }
        } catch (const Erreur& e) {
            // An error without a code counts as a refusal; retried, the same write would stay at
            // the head and hold back those behind it.
            refus = ErreurCloud(QStringLiteral("internal"), e.message());
        }
        if (!*vivant || generation != m_generation) {
            // m_envoiEnCours is left alone here: it may already belong to the send of a newer
            // generation.
            co_return;
        }
        try {
            if (validation) {
                confirmer(id, *validation);
            } else if (refus) {
                refuser(id, *refus);
            } else {
                // Unreachable or a transient refusal: tried again later, in the same order.
                m_reessai->start(m_delaiReessaiMs);
                // Starting from 0, successive failures wait 0, 400, 800, 1600, 3200, then 5000 ms.
                // After a write is settled the delay restarts at 200.
                m_delaiReessaiMs =
                    std::min(std::max(m_delaiReessaiMs, delaiReessaiInitialMs) * 2, delaiReessaiMaxMs);
                break;
            }
        } catch (const Erreur& e) {
            // The copy is updated before the entry in memory, so when the copy fails the write is
            // still queued and goes out again later with the same operation id.
            qCWarning(lcEnvoiEcritures) << "copie locale :" << e.message();
            break;
        }
        // The awaiting call ran: it may have ended the kit or changed the user.
        if (!*vivant || generation != m_generation) {
            co_return;
        }
        m_delaiReessaiMs = delaiReessaiInitialMs;
    }
    m_envoiEnCours = false;
}

// Expects the entry to be still queued: envoyerFile checks the generation just before, as a change
// of user removes these entries.
void EcouteDocuments::confirmer(quint64 id, const Horodatage& validation)
{
    const auto it =
        std::find_if(m_enAttente.begin(), m_enAttente.end(), [id](const EnAttente& a) { return a.id == id; });
    m_copie->confirmer(it->numero, it->ecritures, validation);
    // The entry is marked rather than erased, so that a listener whose result predates the commit
    // can still have the write applied.
    it->validation = validation;
    // Taken out now, because the calls below may change m_enAttente and invalidate the iterator.
    const std::shared_ptr<IssueEcriture> issue = std::exchange(it->issue, nullptr);
    publierTout();
    oublierConfirmees();
    if (issue) {
        issue->terminer(nullptr);
    }
}

void EcouteDocuments::refuser(quint64 id, const ErreurCloud& erreur)
{
    const auto it =
        std::find_if(m_enAttente.begin(), m_enAttente.end(), [id](const EnAttente& a) { return a.id == id; });
    // Left in the copy, the refused write would be loaded and sent again at the next start.
    m_copie->retirer(it->numero);
    EcritureRefusee refusee{std::move(it->ecritures), erreur};
    const std::shared_ptr<IssueEcriture> issue = it->issue;
    // Erased before publishing, so that the listeners' new results no longer include the write.
    m_enAttente.erase(it);
    publierTout();
    m_refus.emettre(refusee);
    if (issue) {
        issue->terminer(std::make_exception_ptr(erreur));
    }
}
