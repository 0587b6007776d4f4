#pragma once

#include "app/presentation/widgets/disposition/elements_carte.h"

struct AppEmploye;

// One row of the collaborator list ("carteEmploye", accessible name the uid): the initial in a round
// avatar, the name ("nomEmploye") over the e-mail ("emailEmploye"), and the stored status unchanged
// ("puceStatut": green for "actif", grey otherwise).
BoutonCarte* carteEmploye(const AppEmploye& employe, QWidget* parent);
