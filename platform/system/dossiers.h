#pragma once

#include <QString>

// The application's documents folder (where the local cache file lives), created if needed: the user's
// documents folder followed by the application name, unless a folder was set (tests).
QString dossierDocuments();
// Test seam: an empty text returns to the default.
void definirDossierDocuments(const QString& dossier);
// The application-data folder, created if needed.
QString dossierDonneesApplication();
