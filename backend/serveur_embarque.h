#pragma once

#include "backend/serveur_backend.h"

#include <QUrl>

#include <functional>
#include <memory>

class QThread;

// The backend in-process: a thread of its own with its own event loop, where the ServeurBackend is
// created, listens and is destroyed. Used by the application's embedded default and by tests.
// The constructor returns once the server listens (or throws); the destructor stops it and joins
// the thread. Must not be created on the thread it starts (that is never the case: it makes one).
class ServeurEmbarque final {
public:
    explicit ServeurEmbarque(ServeurBackend::Options options);
    ~ServeurEmbarque();
    ServeurEmbarque(const ServeurEmbarque&) = delete;
    ServeurEmbarque& operator=(const ServeurEmbarque&) = delete;

    quint16 port() const { return m_port; }
    QUrl url() const { return m_url; }

    // Runs the function on the server's thread and waits for it (subscribing to the change feed,
    // reading the store directly in tests). Its exception is rethrown here.
    void executer(const std::function<void(ServeurBackend&)>& travail);
    // Writes the starting lists into the project's empty reference collections (semis_references.h);
    // gives the number of documents written.
    int semerReferencesSiVides(const QString& projet);

private:
    struct ArretFil {
        void operator()(QThread* fil) const;
    };

    std::unique_ptr<QThread, ArretFil> m_fil;
    QObject* m_contexte = nullptr;          // lives on the thread; deleted there
    ServeurBackend* m_serveur = nullptr;    // lives on the thread; deleted there
    quint16 m_port = 0;
    QUrl m_url;
};
