/*
 * Runs a task to its end without an awaiter: lancerDetache() hands it to the coroutine
 * surveiller(), which counts it while it runs, logs an escaping exception and passes that to the
 * callback. tachesDetacheesEnCours() reads the same counter.
 */
#include "platform/state/tache_detachee.h"

#include <utility>

#include <QDebug>
#include <QObject>
#include <QPointer>

#include "platform/values/texte_erreur.h"

namespace
{

int enCours = 0;

QCoro::Task<> surveiller(QCoro::Task<> tache,
                         QPointer<QObject> contexte,
                         bool lie,
                         QString nom,
                         std::function<void(std::exception_ptr)> signaler)
{
    ++enCours;
    try {
        co_await std::move(tache);
    } catch (...) {
        const std::exception_ptr echec = std::current_exception();
        qWarning().noquote()
            << QStringLiteral("Tâche détachée en échec (%1) : %2").arg(nom, texteErreur(echec));
        // A QPointer is null both when no context was given and when it was destroyed; lie tells
        // the two apart, so only the second silences signaler.
        if (signaler && (!lie || contexte))
            signaler(echec);
    }
    --enCours;
}

} // namespace

void lancerDetache(QCoro::Task<> tache,
                   const QObject* contexte,
                   std::function<void(std::exception_ptr)> signaler)
{
    const QString nom =
        contexte ? QString::fromLatin1(contexte->metaObject()->className()) : QStringLiteral("sans contexte");
    surveiller(std::move(tache), const_cast<QObject*>(contexte), contexte != nullptr, nom,
               std::move(signaler));
}

int tachesDetacheesEnCours()
{
    return enCours;
}
