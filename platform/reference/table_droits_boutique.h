#pragma once

#include <QList>
#include <QString>

// The rights that admit a client's access below a shop (boutiques/{id}/...), read by the backend's rules
// and by the application's screens. The owner, the members and administrators hold every right; an
// active employee those of his permission map. An access without a row is refused.
enum class AccesBoutique {
    Creation,
    Modification,
    Suppression,
    Lecture,
    Requete,       // a query of the collection under the shop
    RequeteGroupe, // a collection-group query under the shop
    Depot,         // a storage object written or deleted
};

struct DroitBoutique {
    QString module;
    QString action; // empty: any action of the module
};

struct LigneDroitsBoutique {
    // Below boutiques/{id}: "" for the shop document, "*" for any id ("ventes/*"); for storage, the
    // object's name below the shop's folder.
    QString chemin;
    AccesBoutique acces;
    // Which write of that kind, as the rules tell it from the document ("" when the kind has one).
    QString cas;
    // Any one admits it; none: every active collaborator.
    QList<DroitBoutique> droits;
};

const QList<LigneDroitsBoutique>& tableDroitsBoutique();

// The row of that access to the path below the shop, none when the table has none.
const LigneDroitsBoutique*
ligneDroitsBoutique(const QString& chemin, AccesBoutique acces, const QString& cas = {});
