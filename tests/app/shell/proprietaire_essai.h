#pragma once

#include <QString>

class Conteneur;
class KitCloud;

// Signs up an owner through the kit, writes the profile and a shop in the first activity sector as the
// account screens do, and makes that shop active. Gives the shop's id.
QString creerProprietaireEtBoutique(Conteneur& conteneur,
                                    KitCloud& kit,
                                    const QString& email,
                                    const QString& nom,
                                    const QString& nomBoutique);
