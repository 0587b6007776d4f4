#pragma once

#include "platform/cloud/erreur_cloud.h"
#include "tests/platform/attente_erreur.h"

#include <QCoroTask>

#include <optional>

// The ErreurCloud a task ends with, or none when it succeeds (any other exception is rethrown).
template <typename T>
std::optional<ErreurCloud> erreurCloudDe(QCoro::Task<T> tache)
{
    const ErreurCapturee e = QCoro::waitFor(erreurDe(std::move(tache)));
    if (!e.exception) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(e.exception);
    } catch (const ErreurCloud& erreur) {
        return erreur;
    }
}
