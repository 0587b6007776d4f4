#pragma once

#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// Field values the sales repository's writes share.
namespace vente_champs
{

inline Nombre nombreOuZero(const Valeur& v)
{
    return v.estNombre() ? Nombre::depuisValeur(v) : Nombre(0);
}

inline Valeur increment(Nombre n)
{
    return Valeur(Sentinelle::incrementer(n.versValeur()));
}

inline Valeur heureServeur()
{
    return Valeur(Sentinelle::heureServeur());
}

} // namespace vente_champs
