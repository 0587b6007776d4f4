#pragma once

#include <QString>

// The backend's data belongs to the account that runs it: its folders are 0700 and its files 0600
// (password hashes, the SMS outbox, the signing key, documents and stored objects).

// Creates the folder when missing (parents too) and gives it mode 0700; throws Erreur when it cannot.
void creerDossierPrive(const QString& dossier);
// Gives mode 0600 to an SQLite database file before it is opened, creating it empty when missing,
// and to its -wal and -shm files when they exist (SQLite creates them with the database's mode).
void preparerBasePrivee(const QString& fichier);
