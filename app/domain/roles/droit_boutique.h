#pragma once

#include <optional>

#include <QString>

class Carte;
enum class AppTypeCompte;
enum class AccesBoutique;

// Whether the server's rules admit that access to the path below the active shop (a row of the shop's
// rights table, platform/reference/table_droits_boutique.h), so that a screen offers only what they
// admit: always for an owner; otherwise one of the row's rights held (any action of its module when the
// right names none), or any collaborator when the row names no right. No row: false.
bool aLeDroitBoutique(const QString& chemin,
                      AccesBoutique acces,
                      const QString& cas,
                      const Carte& permissions,
                      std::optional<AppTypeCompte> typeCompte);
