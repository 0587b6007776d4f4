#pragma once

#include <optional>
#include <vector>

#include <QCoroTask>

#include "platform/cloud/erreur_cloud.h"
#include "platform/state/flux.h"
#include "tests/platform/attente_erreur.h"

// The ErreurCloud a task ends with, or none when it succeeds (any other exception is rethrown).
template <typename T> std::optional<ErreurCloud> erreurCloudDe(QCoro::Task<T> tache)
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

// What a listener received: its values, and the ErreurCloud it ended with.
template <typename T> struct Recu {
    std::vector<T> valeurs;
    std::optional<ErreurCloud> erreur;
    Abonnement abonnement;

    void ecouter(const Flux<T>& flux)
    {
        abonnement = flux.ecouter([this](const T& v) { valeurs.push_back(v); },
                                  [this](std::exception_ptr e) {
                                      try {
                                          std::rethrow_exception(e);
                                      } catch (const ErreurCloud& x) {
                                          erreur = x;
                                      }
                                  });
    }
    const T& dernier() const { return valeurs.back(); }
};
