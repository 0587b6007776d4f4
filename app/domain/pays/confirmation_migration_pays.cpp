/*
 * Accepts the confirmation word only in capitals, ignoring surrounding blanks.
 */
#include "app/domain/pays/confirmation_migration_pays.h"

bool confirmationMigrationValide(const QString& saisie)
{
    return saisie.trimmed() == QLatin1String("MIGRER");
}
