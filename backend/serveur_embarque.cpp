#include "backend/serveur_embarque.h"

#include "backend/semis_references.h"

#include <QThread>

#include <exception>

void ServeurEmbarque::ArretFil::operator()(QThread* fil) const
{
    fil->quit();
    fil->wait();
    delete fil;
}

ServeurEmbarque::ServeurEmbarque(ServeurBackend::Options options)
{
    m_fil.reset(new QThread);
    m_fil->setObjectName(QStringLiteral("talvo-backend"));
    m_contexte = new QObject;
    m_contexte->moveToThread(m_fil.get());
    QObject::connect(m_fil.get(), &QThread::finished, m_contexte, &QObject::deleteLater);
    m_fil->start();
    try {
        std::exception_ptr echec;
        QMetaObject::invokeMethod(
            m_contexte,
            [&] {
                try {
                    auto serveur = std::make_unique<ServeurBackend>(options);
                    m_port = serveur->demarrer();
                    m_url = serveur->url();
                    m_serveur = serveur.release();
                } catch (...) {
                    echec = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (echec)
            std::rethrow_exception(echec);
    } catch (...) {
        m_fil.reset();
        throw;
    }
}

ServeurEmbarque::~ServeurEmbarque()
{
    if (m_serveur) {
        ServeurBackend* serveur = m_serveur;
        QMetaObject::invokeMethod(m_contexte, [serveur] { delete serveur; }, Qt::BlockingQueuedConnection);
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
