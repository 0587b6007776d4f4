#pragma once

#include <any>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/router/routeur.h"

// Waits until the screen has left the stack (destroyed) and gives what the result holds then.
QCoro::Task<std::optional<QString>> attendreDepartEcran(QPointer<QWidget> ecran,
                                                        std::shared_ptr<std::optional<QString>> resultat);

// Pushes a form's location and waits until the form leaves the stack: the id it announced through
// annonce before leaving, or none when it was left without saving. The form may sit inside the
// active-shop gate.
template <typename Formulaire>
QCoro::Task<std::optional<QString>> pousserEtAttendreResultat(std::shared_ptr<Routeur> routeur,
                                                              QString emplacement,
                                                              std::any extra,
                                                              void (Formulaire::*annonce)(const QString&))
{
    routeur->push(emplacement, std::move(extra));
    QWidget* haut = routeur->ecranCourant();
    auto* formulaire = qobject_cast<Formulaire*>(haut);
    if (!formulaire && haut)
        formulaire = haut->findChild<Formulaire*>();
    if (!formulaire)
        co_return std::nullopt;
    auto resultat = std::make_shared<std::optional<QString>>();
    QObject::connect(formulaire, annonce, formulaire, [resultat](const QString& id) { *resultat = id; });
    co_return co_await attendreDepartEcran(haut, resultat);
}
