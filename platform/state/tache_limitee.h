#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QCoroTimer>
#include <QTimer>

#include "platform/state/tache_detachee.h"

// The task's value when it ends within limite; the default when it fails or takes longer. A task that
// outlives the limit runs on to its end, its value dropped.
template <typename T>
QCoro::Task<T> auPlusTard(QCoro::Task<T> tache, std::chrono::milliseconds limite, T defaut)
{
    struct Course {
        std::optional<T> valeur;
        bool finie = false;
        QTimer minuterie;
    };
    auto course = std::make_shared<Course>();
    course->minuterie.setSingleShot(true);
    lancerDetache([](QCoro::Task<T> t, std::shared_ptr<Course> c) -> QCoro::Task<> {
        try {
            c->valeur = co_await std::move(t);
        } catch (...) {
        }
        c->finie = true;
        if (c->minuterie.isActive())
            c->minuterie.start(0);
    }(std::move(tache), course));
    if (!course->finie) {
        course->minuterie.start(limite);
        co_await course->minuterie;
    }
    if (course->finie && course->valeur)
        co_return std::move(*course->valeur);
    co_return defaut;
}
