/*
 * The discount applies once per line: 100 × 3 − 20 gives 280.
 */
#include "platform/economie/sous_total_ligne.h"

Nombre sousTotalLigne(Nombre prixUnitaire, Nombre qte, Nombre remiseLigne)
{
    return prixUnitaire * qte - remiseLigne;
}
