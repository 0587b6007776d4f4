#pragma once

// The navigation that puts a location in place of the current screen, keeping the screens below it:
// after it, the back action returns to the screen that was under the replaced one.
//
//     remplacer(routeur, "/vente/V1"); // the till gives way to the sale it made

#include <any>

#include <QString>

class Routeur;

// The top screen (routed or not) gives way to the location; on a stack of one screen, the location
// alone (as go).
void remplacer(Routeur& routeur, const QString& emplacement, std::any extra = {});
