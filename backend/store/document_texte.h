#pragma once

#include <QByteArrayView>

#include "platform/values/horodatage.h"

// A stored document as an answer passes it on: its path and its fields' text, the REST "fields" object
// byte for byte as texteChampsJsonRest writes it for them (the stored text itself when it is that), both
// UTF-8 and valid during the visit only.
struct DocumentTexte {
    QByteArrayView chemin;
    QByteArrayView champs;
    Horodatage creation;
    Horodatage modification;
};
