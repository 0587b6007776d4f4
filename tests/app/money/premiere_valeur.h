#pragma once

#include <exception>
#include <optional>
#include <stdexcept>

#include <QTest>

#include "platform/state/flux.h"

// The first value of a stream, or its error thrown. The listening stops here, once back from the
// event loop, never from inside the source's own callback.
template <typename T> T premiereValeur(const Flux<T>& flux)
{
    std::optional<T> valeur;
    std::exception_ptr erreur;
    const Abonnement abonnement = flux.ecouter(
        [&](const T& v) {
            if (!valeur)
                valeur = v;
        },
        [&](std::exception_ptr e) { erreur = e; });
    if (!QTest::qWaitFor([&] { return valeur || erreur; }, 5000))
        throw std::runtime_error("aucune valeur reçue");
    if (erreur)
        std::rethrow_exception(erreur);
    return *valeur;
}
