/*
 * Hosts a ServeurBackend on the thread of m_fil and reports its start through m_demarrage. Work
 * reaches that thread as calls posted to the context object of m_fil. The port, the address and
 * m_serveur are written there before the future finishes, so callers read them after waiting on
 * it.
 */
#include "backend/serveur_embarque.h"

#include <exception>
#include <utility>

#include "backend/semis_references.h"

// Delegating makes the object count as constructed before the wait, which is why its destructor
// runs if the wait throws.
ServeurEmbarque::ServeurEmbarque(ServeurBackend::Options options)
    : ServeurEmbarque(std::move(options), Differe{})
{
    m_demarrage.future()
        .waitForFinished(); // rethrows the start's exception; the destructor then stops the thread
}

ServeurEmbarque::ServeurEmbarque(ServeurBackend::Options options, Differe differe)
{
    // Marked as started before the work is posted, so that a wait begun right away finds it
    // running.
    m_demarrage.reportStarted();
    QMetaObject::invokeMethod(m_fil.contexte(),
                              [this, options = std::move(options), projet = std::move(differe.projetASemer)] {
                                  demarrerServeur(options, projet);
                              });
}

void ServeurEmbarque::demarrerServeur(const ServeurBackend::Options& options, const QString& projet)
{
    try {
        auto serveur = std::make_unique<ServeurBackend>(options);
        m_port = serveur->demarrer();
        m_url = serveur->url();
        if (!projet.isEmpty())
            ::semerReferencesSiVides(serveur->magasin(), projet);
        // Handed over last: if listening or seeding throws, the unique_ptr destroys the server on
        // this thread and m_serveur stays null.
        m_serveur = serveur.release();
    } catch (...) {
        m_demarrage.reportException(std::current_exception());
    }
    m_demarrage.reportFinished();
}

ServeurEmbarque::~ServeurEmbarque()
{
    // A start still running ends first (its failure, if any, was the caller's to read).
    try {
        m_demarrage.future().waitForFinished();
    } catch (...) {
    }
    m_fil.arreter([this] {
        delete m_serveur;
        m_serveur = nullptr;
    });
}

void ServeurEmbarque::executer(const std::function<void(ServeurBackend&)>& travail)
{
    // Without a server the work is skipped silently, so semerReferencesSiVides gives 0.
    if (!m_serveur)
        return;
    std::exception_ptr echec;
    // The caller blocks until the work ends, which keeps the captured locals alive; calling this
    // from the server's own thread would deadlock.
    QMetaObject::invokeMethod(
        m_fil.contexte(),
        [&] {
            try {
                travail(*m_serveur);
            } catch (...) {
                echec = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (echec)
        std::rethrow_exception(echec);
}

int ServeurEmbarque::semerReferencesSiVides(const QString& projet)
{
    int ecrits = 0;
    executer([&](ServeurBackend& serveur) { ecrits = ::semerReferencesSiVides(serveur.magasin(), projet); });
    return ecrits;
}
