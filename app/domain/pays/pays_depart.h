#pragma once

#include <QList>
#include <QSet>
#include <QString>

struct AppPays;

// An entry of the built-in starting list of countries.
struct PaysDepart {
    QString code;
    QString nom;
    QString indicatif;
    QString drapeau;
    QString deviseCode;
};

// The 17 starting countries, Cameroun first.
const QList<PaysDepart>& paysDepart();
// The starting entries whose code is not in the set, in the list's order.
QList<PaysDepart> paysDepartAbsents(const QSet<QString>& codes);
// The starting entries as records (language "fr", zero not kept, active), sorted by name.
QList<AppPays> paysDepartEnAppPays();
