#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "backend/sauvegarde/etat_donnees.h"

// One file of a backup archive: its name in the archive (as in the data folder), size and SHA-256.
struct FichierSauvegarde {
    QString nom;
    qint64 taille = 0;
    QByteArray sha256; // hexadecimal
};

// The manifest of a backup archive (its entry "manifeste.json"): when it was made, the counts of the
// copied data and every other file of the archive with its checksum.
struct ManifesteSauvegarde {
    static constexpr QLatin1String nomEntree{"manifeste.json"};

    QDateTime creeeLe;
    ComptagesDonnees comptages;
    QList<FichierSauvegarde> fichiers;

    QByteArray versJson() const;
    // Throws Erreur on a text that is not a manifest of this format.
    static ManifesteSauvegarde depuisJson(const QByteArray& json);
};
