#pragma once

#include <QString>
#include <QUrl>

// Where the kit finds its backend. The embedded backend's address is only known once it listens, so
// these come from the application's settings at run time.
struct OptionsCloud {
    QUrl urlBackend; // http://host:port, the root of every endpoint
    QString projet;
    QString bucket;                                  // storage bucket
    QString cleApi;                                  // sent as ?key= to the accounts endpoints
    QString region = QStringLiteral("europe-west1"); // of the callable functions
    int delaiReseauMs = 30000;    // a request with no answer by then fails with "unavailable"
    int intervalleSondeMs = 3000; // while the backend does not answer, how often it is asked again
    // Folder of the persistent local copy (one SQLite file per signed-in user and project); empty:
    // nothing is kept on disk, reads from the cache fail and writes are sent at once.
    QString dossierCopieLocale;
    qint64 tailleMaxCopieLocale =
        100 * 1024 * 1024; // bytes of documents kept past which unused ones are evicted
};
