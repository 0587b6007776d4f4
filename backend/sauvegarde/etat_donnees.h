#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// What a data folder holds, as a backup's manifest records it and a verification compares it.
struct ComptagesDonnees {
    QMap<QString, qint64> documents; // per "projet/collection" (a collection id, at any depth)
    qint64 comptes = 0;
    qint64 objetsStockes = 0;
    bool operator==(const ComptagesDonnees&) const = default;
};

struct EtatDonnees {
    ComptagesDonnees comptages;
    QStringList problemes; // what the checks found, one French line each; empty when all is sound
};

// The databases of a data folder, by name: the documents (always there), the accounts and the stored
// files' metadata (made at a server's first start).
QStringList basesDonnees();

// Throws Erreur when the folder holds no documents database.
void exigerDossierDonnees(const QString& dossier);

// Examines a data folder without writing to it (a server may be running): each database opened as a
// server opens it (its integrity check and its table), the counts, each stored object's file against its
// size and MD5, and the tokens' key read as a server reads it. Throws Erreur when the folder holds no
// documents database.
EtatDonnees examinerDonnees(const QString& dossier);

// The names, in the folder of stored files, of the files that the stored files' database of the
// folder points to (none without that database).
QStringList fichiersObjets(const QString& dossier);

// One French line per count that differs ("talvo-dev/ventes : 12 attendus, 11 trouvés").
QStringList differencesComptages(const ComptagesDonnees& attendus, const ComptagesDonnees& trouves);
