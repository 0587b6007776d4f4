/*
 * Pops the top screen and pushes the location; pop leaves a lone screen in place, hence go there.
 */
#include "platform/router/remplacement.h"

#include "platform/router/routeur.h"

void remplacer(Routeur& routeur, const QString& emplacement, std::any extra)
{
    if (!routeur.peutRevenir()) {
        routeur.go(emplacement, std::move(extra));
        return;
    }
    routeur.pop();
    routeur.push(emplacement, std::move(extra));
}
