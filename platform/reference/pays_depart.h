#pragma once

#include <utility>

#include <QList>
#include <QSet>
#include <QString>

class Carte;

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
// The seeding: for each starting country whose code is not among the existing ones, in the list's
// order, its document id and its fields: code, nom, indicatif, drapeau, devise_code_defaut (only when
// it is a known currency code), langue_defaut "fr", zero_apres_indicatif false, actif true (the
// writer adds the audit fields).
QList<std::pair<QString, Carte>> documentsPaysDepart(const QSet<QString>& codesExistants,
                                                     const QSet<QString>& codesDevises);
