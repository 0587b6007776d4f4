/*
 * Drops the first element; an empty list stays empty.
 */
#include "host/arguments_entree.h"

QStringList argumentsEntree(const QStringList& ligneCommande)
{
    return ligneCommande.mid(1);
}
