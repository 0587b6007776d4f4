#pragma once

#include <functional>

#include <QFuture>
#include <QUrl>

#include "backend/serveur_backend.h"
#include "platform/values/fil_evenements.h"

// The backend in-process: a thread of its own with its own event loop, where the ServeurBackend is
// created, listens and is destroyed. Used by the application's embedded default and by tests.
// The constructor returns once the server listens (or throws), or at once when the start is
// deferred; the destructor stops it and joins the thread.
class ServeurEmbarque final
{
public:
    struct Differe {
        // Its empty reference collections are seeded as part of the start (semerReferencesSiVides).
        QString projetASemer;
    };

    explicit ServeurEmbarque(ServeurBackend::Options options);
    // Returns at once: demarrage() finishes when the server listens, or with the start's exception.
    ServeurEmbarque(ServeurBackend::Options options, Differe differe);
    ~ServeurEmbarque();
    ServeurEmbarque(const ServeurEmbarque&) = delete;
    ServeurEmbarque& operator=(const ServeurEmbarque&) = delete;

    QFuture<void> demarrage() const { return m_demarrage.future(); }
    // Once started:
    quint16 port() const { return m_port; }
    QUrl url() const { return m_url; }

    // Runs the function on the server's thread and waits for it (subscribing to the change feed,
    // reading the store directly in tests). Its exception is rethrown here.
    void executer(const std::function<void(ServeurBackend&)>& travail);
    // Writes the starting lists into the project's empty reference collections (semis_references.h);
    // gives the number of documents written.
    int semerReferencesSiVides(const QString& projet);

private:
    void demarrerServeur(const ServeurBackend::Options& options, const QString& projet);

    FilEvenements m_fil{QStringLiteral("talvo-backend")};
    mutable QFutureInterface<void> m_demarrage; // future() is not const
    ServeurBackend* m_serveur = nullptr;        // lives on the thread; deleted there
    quint16 m_port = 0;
    QUrl m_url;
};
