#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include "platform/values/horodatage.h"

// The metadata of one stored object (a file of a bucket).
struct ObjetStocke {
    QString bucket;
    QString nom; // full path inside the bucket ("boutiques/s1/logo.jpg")
    QString typeContenu;
    qint64 taille = 0;
    QString md5;           // base64
    qint64 generation = 0; // microseconds of the write
    qint64 metageneration = 1;
    Horodatage creation;
    Horodatage modification;
    QString cacheControl;
    QString contentDisposition;
    QString contentEncoding;
    QString contentLanguage;
    QList<QPair<QString, QString>> metadonnees; // custom metadata, in the order given
    QString jetons;                             // download tokens, comma-separated
};

// What an upload gives besides the bytes.
struct DescriptionObjet {
    QString typeContenu;
    QString cacheControl;
    QString contentDisposition;
    QString contentEncoding;
    QString contentLanguage;
    QList<QPair<QString, QString>> metadonnees;
};
