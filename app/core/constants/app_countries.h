#pragma once

#include <QList>
#include <QString>

// One country of the phone field's list: its name, its dialling code ("+" and digits) and its flag
// (the two regional-indicator symbols of its ISO letters). The list is also the set of known codes.
struct AppCountry {
    QString nom;
    QString indicatif;
    QString drapeau;

    // The 17 countries, in their fixed order ("Cameroun" first).
    static const QList<AppCountry>& liste();

    bool operator==(const AppCountry&) const = default;
};
