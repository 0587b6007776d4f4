#pragma once

#include <optional>

#include <QString>

#include "platform/values/nombre.h"

// When the till must show, and must require, the choice of the sale's client. The same four inputs:
// a credit-note payment is entered, the till shows the client choice, the remaining balance, a real
// client (neither none nor the walk-in client) is attached.

bool choixClientVisible(bool paiementAvoirSaisi,
                        bool afficherChoixClient,
                        Nombre soldeRestant,
                        bool vraiClientRattache);
// The refusal of a credit or credit-note payment in the walk-in client's name while the choice is hidden.
std::optional<QString> erreurClientMasque(bool paiementAvoirSaisi,
                                          bool afficherChoixClient,
                                          Nombre soldeRestant,
                                          bool vraiClientRattache);
