/*
 * Brings stored and computed figures to the same scale, so that equality compares whole millionths
 * and not floating-point numbers.
 */
#include "backend/rules/montant_stocke.h"

#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

std::optional<MontantMineur> millioniemesStockes(const Valeur& v)
{
    if (v.estNul())
        return MontantMineur::depuisUnites(0, decimalesQuantite);
    if (!v.estNombre())
        return std::nullopt;
    // A number out of bounds becomes none, so the caller decides what to do with it.
    try {
        return MontantMineur(Nombre::depuisValeur(v), decimalesQuantite);
    } catch (const ErreurValeur&) {
        return std::nullopt;
    }
}

bool montantStockeEgal(const Valeur& stocke, Nombre calcule)
{
    const std::optional<MontantMineur> lu = millioniemesStockes(stocke);
    return lu && *lu == MontantMineur(calcule, decimalesQuantite);
}
