#pragma once

#include <exception>
#include <type_traits>

#include "platform/state/flux.h"

namespace flux_conversion_detail
{
// convertir(value) for each value; a conversion that throws gives its exception to the stream's
// error (the end), or as a passing error when passagere is set.
template <typename T, typename F>
auto convertir(Flux<T> source, F convertir, bool passagere) -> Flux<std::invoke_result_t<F, const T&>>
{
    using R = std::invoke_result_t<F, const T&>;
    return Flux<R>([source, convertir, passagere](typename Flux<R>::Observateur o) {
        return source.ecouter(
            [o, convertir, passagere](const T& v) {
                std::exception_ptr erreur;
                try {
                    R converti = convertir(v);
                    o.valeur(converti);
                    return;
                } catch (...) {
                    erreur = std::current_exception();
                }
                if (passagere)
                    o.erreurPassagere(erreur);
                else
                    o.erreur(erreur);
            },
            o.erreur, o.fin, o.erreurPassagere);
    });
}
} // namespace flux_conversion_detail

// The stream of convertir(value) for each value of the source; a conversion that throws ends the
// stream with that exception instead of escaping into the source.
template <typename T, typename F>
auto convertirFlux(Flux<T> source, F convertir) -> Flux<std::invoke_result_t<F, const T&>>
{
    return flux_conversion_detail::convertir(std::move(source), std::move(convertir), false);
}

// The same, except that a conversion that throws gives that exception as a passing error for that
// value only: the next value of the source is converted again.
template <typename T, typename F>
auto convertirChaqueValeur(Flux<T> source, F convertir) -> Flux<std::invoke_result_t<F, const T&>>
{
    return flux_conversion_detail::convertir(std::move(source), std::move(convertir), true);
}
