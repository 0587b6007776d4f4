/*
 * Lets a coroutine wait until a widget is destroyed, then reads the shared result that other code
 * may have filled meanwhile; when the widget is already gone, the current result comes back at
 * once.
 */
#include "app/presentation/router/resultat_formulaire.h"

#include <QTimer>

#include "platform/state/flux.h"

QCoro::Task<std::optional<QString>> attendreDepartEcran(QPointer<QWidget> ecran,
                                                        std::shared_ptr<std::optional<QString>> resultat)
{
    if (!ecran)
        co_return *resultat;
    const auto fin = std::make_shared<Emetteur<bool>>();
    // destroyed() comes from inside the destructor: resume once it is over.
    QObject::connect(ecran, &QObject::destroyed, ecran,
                     [fin]() { QTimer::singleShot(0, [fin] { fin->emettre(true); }); });
    QCoro::Task<bool> depart = fin->flux().premier();
    co_await std::move(depart);
    co_return *resultat;
}
