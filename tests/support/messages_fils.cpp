/*
 * Makes messages logged on other threads reach the earlier Qt message handler on the main thread.
 * recevoir() passes main-thread messages straight on and queues the rest, and
 * livrerMessagesDesFils() empties the queue from the event loop, before a main-thread message or
 * when the relay stops. The mutex guards the queue alone; precedent is set when the relay starts,
 * which must come before any delivery.
 */
#include "tests/support/messages_fils.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QThread>

namespace
{

// Owns copies of the context's strings, since a QMessageLogContext holds bare pointers that may
// not outlive the call.
struct MessageDUnFil {
    QtMsgType type;
    QByteArray fichier;
    int ligne;
    QByteArray fonction;
    QByteArray categorie;
    QString texte;
};

std::mutex verrou;
QtMessageHandler precedent = nullptr;
std::vector<MessageDUnFil> enAttente;

bool surLeFilPrincipal()
{
    const QCoreApplication* application = QCoreApplication::instance();
    // Without an application there is no event loop to queue a delivery on, so messages go
    // straight through.
    return !application || QThread::currentThread() == application->thread();
}

void livrer(std::vector<MessageDUnFil> messages)
{
    for (const MessageDUnFil& m : messages) {
        const QMessageLogContext contexte(m.fichier.constData(), m.ligne, m.fonction.constData(),
                                          m.categorie.constData());
        precedent(m.type, contexte, m.texte);
    }
}

void recevoir(QtMsgType type, const QMessageLogContext& contexte, const QString& texte)
{
    if (surLeFilPrincipal()) {
        // Earlier messages from other threads go first, which keeps the order of arrival.
        talvo::tests::livrerMessagesDesFils();
        precedent(type, contexte, texte);
        return;
    }
    // A fatal message cannot wait for the main thread, as the process ends here.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, contexte, texte)));
        std::abort();
    }
    bool premier = false;
    {
        const std::lock_guard garde(verrou);
        // Only the message that finds the queue empty schedules a delivery; later ones leave with
        // it.
        premier = enAttente.empty();
        enAttente.push_back(
            {type, contexte.file, contexte.line, contexte.function, contexte.category, texte});
    }
    if (premier)
        QMetaObject::invokeMethod(QCoreApplication::instance(), &talvo::tests::livrerMessagesDesFils,
                                  Qt::QueuedConnection);
}

} // namespace

void talvo::tests::activerRelaisMessages()
{
    precedent = qInstallMessageHandler(recevoir);
}

void talvo::tests::couperRelaisMessages()
{
    livrerMessagesDesFils();
    qInstallMessageHandler(precedent);
}

void talvo::tests::livrerMessagesDesFils()
{
    if (!surLeFilPrincipal())
        return;
    std::vector<MessageDUnFil> messages;
    {
        const std::lock_guard garde(verrou);
        // Taking the whole queue under the lock lets the handler run without it, so a message
        // logged during delivery cannot deadlock.
        messages.swap(enAttente);
    }
    livrer(std::move(messages));
}
