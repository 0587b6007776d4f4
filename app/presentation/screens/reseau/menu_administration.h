#pragma once

#include <QList>
#include <QString>

// One entry of the operators' menu: a route pushed on top of the home, or (empty route) one of the home's
// dialogs, named by its key.
struct EntreeMenuAdministration {
    QString cle;
    QString libelle;
    QString route;
};

// The common entries in order, then, for the super-administrator, the two credit-debt entries.
QList<EntreeMenuAdministration> entreesMenuAdministration(bool supraAdmin);
