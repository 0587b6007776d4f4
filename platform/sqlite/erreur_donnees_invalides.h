#pragma once

#include "platform/values/erreur.h"

// Data refused before it reaches SQLite (an insert that lacks required columns, for one).
class ErreurDonneesInvalides : public Erreur
{
public:
    using Erreur::Erreur;
};
