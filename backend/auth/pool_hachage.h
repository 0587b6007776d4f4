#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QFuture>
#include <QString>

#include "backend/auth/mot_de_passe.h"

class QThreadPool;

// argon2id hashes and verifications (passwords, PINs) on worker threads, so that the thread that
// asks keeps serving while a hash is computed. The dummy hash, verified against when an account is
// unknown so that both answers take as long, is computed once on the pool, the first time it is
// asked for. Destruction waits for the hashes that are running.
class PoolHachage final
{
public:
    PoolHachage(LimitesArgon2 limites, int fils);
    ~PoolHachage();
    PoolHachage(const PoolHachage&) = delete;
    PoolHachage& operator=(const PoolHachage&) = delete;

    QFuture<QByteArray> hacher(QString secret);
    QFuture<bool> verifier(QByteArray empreinte, QString secret);
    // The dummy hash, started on the first call.
    QFuture<QByteArray> leurre();

private:
    LimitesArgon2 m_limites;
    std::unique_ptr<QThreadPool> m_pool;
    std::optional<QFuture<QByteArray>> m_leurre;
};
