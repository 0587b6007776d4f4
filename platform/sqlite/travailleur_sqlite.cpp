/*
 * Carries statements from the UI thread to a worker thread and their answers back, both ways
 * through queued Qt calls. soumettre sends one statement; transaction collects those its body
 * submits and sends them as one batch. On the worker, the connection is opened on demand, an
 * update hook notes the tables written, and repondre posts those tables with the replies.
 * AttenteReponse turns such a reply into something a coroutine can await. Interne's fields are
 * split by thread and have no lock, so each must stay on its own side.
 */
#include "platform/sqlite/travailleur_sqlite.h"

#include <coroutine>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/erreur_sqlite.h"
#include "platform/sqlite/transaction_sqlite.h"
#include "platform/values/fil_evenements.h"

struct TravailleurSqlite::Interne {
    explicit Interne(Ouverture o)
        : ouverture(std::move(o))
    {
    }

    Ouverture ouverture;
    // Qt discards calls queued on a destroyed receiver, so an answer still waiting when Interne
    // goes does not run on a dangling pointer.
    QObject contexte; // on the UI thread: answers are delivered through it
    FilEvenements fil{QStringLiteral("talvo-sqlite")};
    bool ferme = false;

    // Worker thread only.
    std::optional<ConnexionSqlite> connexion;
    // SQLite holds this vector's address through the update hook, so it is emptied in place.
    std::vector<std::string> tablesEcrites;

    // UI thread only.
    Emetteur<QSet<QString>> modifications;
    // True while transaction() runs corps; soumettre then adds to lot instead of sending.
    bool lotOuvert = false;
    std::vector<std::pair<Travail, Reponse>> lot;

    ConnexionSqlite& connexionOuverte();                                     // worker thread
    void repondre(std::vector<Reponse> reponses, std::exception_ptr erreur); // worker thread
};

namespace
{

// SQLite calls this for each changed row, hence the duplicate test: 500 rows inserted in one table
// leave one entry.
void noterTable(void* donnees, int, const char*, const char* table, sqlite3_int64)
{
    auto& tables = *static_cast<std::vector<std::string>*>(donnees);
    for (const std::string& t : tables) {
        if (t == table)
            return;
    }
    tables.emplace_back(table);
}

ErreurSqlite erreurFerme()
{
    return ErreurSqlite(SQLITE_MISUSE, SQLITE_MISUSE,
                        QStringLiteral("SQLite : la base de données est fermée."));
}

// Resumes the awaiting coroutine with the answer given to the callback that lancer receives.
struct AttenteReponse {
    // Shared with the callback because resuming can finish the coroutine and destroy the awaiter
    // in its frame while the callback is still running.
    struct Etat {
        std::exception_ptr erreur;
        std::coroutine_handle<> suite;
    };

    std::function<void(TravailleurSqlite::Reponse)> lancer;
    std::shared_ptr<Etat> etat = std::make_shared<Etat>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        etat->suite = h;
        // Answers are always posted, so this never resumes before the suspension is complete.
        lancer([etat = etat](std::exception_ptr e) {
            etat->erreur = e;
            if (auto suite = std::exchange(etat->suite, {}))
                suite.resume();
        });
    }
    void await_resume() const
    {
        if (etat->erreur)
            std::rethrow_exception(etat->erreur);
    }
};

} // namespace

ConnexionSqlite& TravailleurSqlite::Interne::connexionOuverte()
{
    // If ouverture() throws, connexion stays empty and the exception reaches the try block of the
    // statement being run.
    if (!connexion) {
        connexion.emplace(ouverture());
        sqlite3_update_hook(connexion->poignee(), &noterTable, &tablesEcrites);
    }
    return *connexion;
}

void TravailleurSqlite::Interne::repondre(std::vector<Reponse> reponses, std::exception_ptr erreur)
{
    QSet<QString> tables;
    // Emptied on the worker before the next statement runs, so an answer carries its own tables
    // and not a later statement's.
    for (const std::string& t : std::exchange(tablesEcrites, {}))
        tables.insert(QString::fromStdString(t));
    QMetaObject::invokeMethod(
        &contexte,
        [this, tables, reponses = std::move(reponses), erreur]() {
            // Announced before the replies, so an idle watched query has already queued its new
            // run when the writer's continuation starts.
            if (!tables.isEmpty())
                modifications.emettre(tables);
            for (const auto& r : reponses) {
                if (r)
                    r(erreur);
            }
        },
        Qt::QueuedConnection);
}

TravailleurSqlite::TravailleurSqlite(Ouverture ouverture)
    : m_interne(std::make_unique<Interne>(std::move(ouverture)))
{
}

TravailleurSqlite::~TravailleurSqlite()
{
    fermer();
}

void TravailleurSqlite::soumettre(Travail travail, Reponse reponse)
{
    Interne* in = m_interne.get();
    // Tested before ferme: statements sent from corps join the batch even on a closed worker, and
    // transaction() then fails them together.
    if (in->lotOuvert) {
        in->lot.emplace_back(std::move(travail), std::move(reponse));
        return;
    }
    if (in->ferme) {
        // Posted, not called directly, so the caller is not answered before soumettre returns;
        // AttenteReponse relies on this.
        QMetaObject::invokeMethod(
            &in->contexte, [reponse]() { reponse(std::make_exception_ptr(erreurFerme())); },
            Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        in->fil.contexte(),
        [in, travail = std::move(travail), reponse = std::move(reponse)]() {
            std::exception_ptr erreur;
            try {
                travail(in->connexionOuverte());
            } catch (...) {
                erreur = std::current_exception();
            }
            in->repondre({reponse}, erreur);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> TravailleurSqlite::attendre(Travail travail)
{
    // Named locals: g++ 12 mishandles temporaries with captures inside a co_await expression.
    AttenteReponse attente{
        [this, travail = std::move(travail)](Reponse r) { soumettre(travail, std::move(r)); }};
    co_await attente;
}

QCoro::Task<> TravailleurSqlite::transaction(std::function<void()> corps)
{
    Interne* in = m_interne.get();
    if (in->lotOuvert) {
        throw ErreurSqlite(SQLITE_MISUSE, SQLITE_MISUSE,
                           QStringLiteral("SQLite : une transaction est déjà ouverte."));
    }
    in->lotOuvert = true;
    try {
        corps();
    } catch (...) {
        in->lotOuvert = false;
        const std::exception_ptr erreur = std::current_exception();
        // If corps sends two statements and then throws, neither has reached the worker: both
        // receive its exception and no BEGIN is run.
        for (auto& [travail, reponse] : std::exchange(in->lot, {})) {
            QMetaObject::invokeMethod(
                &in->contexte, [reponse = std::move(reponse), erreur]() { reponse(erreur); },
                Qt::QueuedConnection);
        }
        throw;
    }
    in->lotOuvert = false;
    auto lot = std::exchange(in->lot, {});
    if (lot.empty())
        co_return;
    AttenteReponse attente{[in, lot = std::move(lot)](Reponse fin) mutable {
        if (in->ferme) {
            const auto erreur = std::make_exception_ptr(erreurFerme());
            QMetaObject::invokeMethod(
                &in->contexte,
                [lot, fin, erreur]() {
                    for (const auto& [travail, reponse] : lot)
                        reponse(erreur);
                    fin(erreur);
                },
                Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(
            in->fil.contexte(),
            [in, lot = std::move(lot), fin = std::move(fin)]() {
                std::exception_ptr erreur;
                try {
                    ConnexionSqlite& c = in->connexionOuverte();
                    // When a travail throws, unwinding destroys this guard, which rolls back
                    // before the error is recorded. A failing COMMIT ends in the same catch.
                    TransactionSqlite transaction(c);
                    for (const auto& [travail, reponse] : lot)
                        travail(c);
                    transaction.valider();
                } catch (...) {
                    erreur = std::current_exception();
                }
                std::vector<Reponse> reponses;
                reponses.reserve(lot.size() + 1);
                for (const auto& [travail, reponse] : lot)
                    reponses.push_back(reponse);
                // Three statements give four replies sharing one error or null. fin is last, so
                // the awaiting coroutine resumes after the statements' own replies.
                reponses.push_back(fin);
                in->repondre(std::move(reponses), erreur);
            },
            Qt::QueuedConnection);
    }};
    co_await attente;
}

Flux<QSet<QString>> TravailleurSqlite::tablesModifiees() const
{
    return m_interne->modifications.flux();
}

void TravailleurSqlite::fermer()
{
    Interne* in = m_interne.get();
    if (in->ferme)
        return;
    in->ferme = true;
    // The reset is handed to the thread because connexion belongs to it.
    in->fil.arreter([in]() { in->connexion.reset(); });
}
