#pragma once

#include <QString>
#include <QUrl>

// Where the kit finds its backend. The embedded backend's address is only known once it listens, so
// these come from the application's settings at run time.
struct OptionsCloud {
    QUrl urlBackend;           // http://host:port, the root of every endpoint
    QString projet;
    QString bucket;            // storage bucket
    QString cleApi;            // sent as ?key= to the accounts endpoints
    QString region = QStringLiteral("europe-west1");  // of the callable functions
    int delaiReseauMs = 30000; // a request with no answer by then fails with "unavailable"
};
