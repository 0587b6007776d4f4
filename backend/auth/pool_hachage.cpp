/*
 * Runs the costly password functions on a bounded pool and hands back futures. Tasks own copies of
 * what they need and touch no member of the pool object.
 */
#include "backend/auth/pool_hachage.h"

#include <algorithm>
#include <sodium.h>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace
{

// Below the thread that serves requests: a hash takes a processor for a third of a second, the
// requests waiting behind it a fraction of a millisecond each.
void cederAuxRequetes()
{
#ifdef __linux__
    // On Linux setpriority with a thread id changes that thread alone, and the thread_local makes
    // it happen once per worker.
    thread_local const bool fait = [] {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
        return true;
    }();
    (void)fait;
#endif
}

} // namespace

PoolHachage::PoolHachage(LimitesArgon2 limites, int fils)
    : m_limites(limites)
    , m_pool(std::make_unique<QThreadPool>())
{
    // At least one thread, since a pool of zero would never start a task.
    m_pool->setMaxThreadCount(std::max(1, fils));
}

PoolHachage::~PoolHachage()
{
    m_pool->waitForDone();
}

QFuture<QByteArray> PoolHachage::hacher(QString secret)
{
    return QtConcurrent::run(m_pool.get(), [secret = std::move(secret), limites = m_limites] {
        cederAuxRequetes();
        return hacherMotDePasse(secret, limites);
    });
}

QFuture<bool> PoolHachage::verifier(QByteArray empreinte, QString secret)
{
    return QtConcurrent::run(m_pool.get(), [empreinte = std::move(empreinte), secret = std::move(secret)] {
        cederAuxRequetes();
        return verifierMotDePasse(empreinte, secret);
    });
}

QFuture<QByteArray> PoolHachage::leurre()
{
    // Nothing locks m_leurre, so calls must come from one thread. The random secret is not kept;
    // later calls share the same future, finished or not.
    if (!m_leurre) {
        QByteArray aleatoire(16, Qt::Uninitialized);
        randombytes_buf(aleatoire.data(), static_cast<size_t>(aleatoire.size()));
        m_leurre = hacher(QString::fromLatin1(aleatoire.toBase64()));
    }
    return *m_leurre;
}
