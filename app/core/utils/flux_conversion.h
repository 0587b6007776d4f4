#pragma once

#include <exception>
#include <type_traits>

#include "platform/state/flux.h"

// The stream of convertir(value) for each value of the source; a conversion that throws ends the
// stream with that exception instead of escaping into the source.
template <typename T, typename F>
auto convertirFlux(Flux<T> source, F convertir) -> Flux<std::invoke_result_t<F, const T&>>
{
    using R = std::invoke_result_t<F, const T&>;
    return Flux<R>([source, convertir](typename Flux<R>::Observateur o) {
        return source.ecouter(
            [o, convertir](const T& v) {
                std::exception_ptr erreur;
                try {
                    R converti = convertir(v);
                    o.valeur(converti);
                    return;
                } catch (...) {
                    erreur = std::current_exception();
                }
                o.erreur(erreur);
            },
            o.erreur, o.fin);
    });
}
