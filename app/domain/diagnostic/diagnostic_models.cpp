/*
 * Judges the shop's age: 29 whole days are insufficient, 30 suffice.
 */
#include "app/domain/diagnostic/diagnostic_models.h"

bool ContexteDiagnostic::historiqueInsuffisant() const
{
    return joursEntiers(dateCreationBoutique, maintenant) < 30;
}
