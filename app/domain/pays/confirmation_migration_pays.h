#pragma once

#include <QString>

// The typed confirmation of the country-code migration: "MIGRER" once trimmed, case-sensitive.
bool confirmationMigrationValide(const QString& saisie);
