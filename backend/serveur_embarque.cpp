#include "backend/serveur_embarque.h"

#include <exception>
#include <utility>

#include <QThread>

#include "backend/semis_references.h"

void ServeurEmbarque::ArretFil::operator()(QThread* fil) const
{
    fil->quit();
    fil->wait();
    delete fil;
}

ServeurEmbarque::ServeurEmbarque(ServeurBackend::Options options)
    : ServeurEmbarque(std::move(options), Differe{})
{
    m_demarrage.future()
        .waitForFinished(); // rethrows the start's exception; the destructor then stops the thread
}

ServeurEmbarque::ServeurEmbarque(ServeurBackend::Options options, Differe differe)
{
    m_fil.reset(new QThread);
    m_fil->setObjectName(QStringLiteral("talvo-backend"));
    m_contexte = new QObject;
    m_contexte->moveToThread(m_fil.get());
    QObject::connect(m_fil.get(), &QThread::finished, m_contexte, &QObject::deleteLater);
    m_demarrage.reportStarted();
    m_fil->start();
    QMetaObject::invokeMethod(m_contexte,
                              [this, options = std::move(options), projet = std::move(differe.projetASemer)] {
                                  try {
                                      auto serveur = std::make_unique<ServeurBackend>(options);
                                      m_port = serveur->demarrer();
                                      m_url = serveur->url();
                                      if (!projet.isEmpty())
                                          ::semerReferencesSiVides(serveur->magasin(), projet);
                                      m_serveur = serveur.release();
                                  } catch (...) {
                                      m_demarrage.reportException(std::current_exception());
                                  }
                                  m_demarrage.reportFinished();
                              });
}

ServeurEmbarque::~ServeurEmbarque()
{
    // A start still running ends first (its failure, if any, was the caller's to read).
    try {
        m_demarrage.future().waitForFinished();
    } catch (...) {
    }
    if (m_serveur) {
        ServeurBackend* serveur = m_serveur;
        QMetaObject::invokeMethod(
            m_contexte, [serveur] { delete serveur; }, Qt::BlockingQueuedConnection);
        m_serveur = nullptr;
    }
    m_fil.reset();
}

void ServeurEmbarque::executer(const std::function<void(ServeurBackend&)>& travail)
{
    if (!m_serveur)
        return;
    std::exception_ptr echec;
    QMetaObject::invokeMethod(
        m_contexte,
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
