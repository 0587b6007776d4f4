#pragma once

#include <QString>

#include "backend/sauvegarde/manifeste_sauvegarde.h"

// Backup and restore of a data folder as one archive (archive_sauvegarde.h) with its manifest. Every
// failure throws Erreur, in French, and leaves the data folder as it was.

// A consistent backup of the folder while a server may run and write: each database copied with
// SQLite's online backup (documents, then accounts, then stored files' metadata), the files that copy
// points to and the tokens' key; the copy is checked (integrity, stored files) before the archive is
// written. The working copies go to a temporary folder beside the archive. Gives the manifest.
ManifesteSauvegarde sauvegarderDonnees(const QString& dossier, const QString& fichierArchive);

struct ResumeRestauration {
    ManifesteSauvegarde manifeste;
    QString ancienContenu; // where the folder's previous data went; empty when it had none
};

// The archive is checked first, the folder untouched: regular files only (no link, device or
// directory), each named and sized as the manifest says. Refused while a server holds the folder
// (verrou_donnees.h), which it holds meanwhile. The archive is extracted into the folder (a temporary
// sub-folder), each entry read up to its manifest size and checked against the manifest, then the
// databases and the key (examinerDonnees) and the counts; only then is the folder's previous data moved
// into "avant-restauration-DATE" inside it and the restored data put in place.
ResumeRestauration restaurerDonnees(const QString& fichierArchive, const QString& dossier);
