#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/services/rest/firestore_rest_commit_service.h"

class Horodatage;
class StockageCloud;

// A signature of a shop document, online: the PNG uploaded to {document}/signature.png as "image/png"
// (replacing any file there), then the existing document updated with exactly signature_url (the
// file's download address) and signature_date. The file stays when the update fails.
QCoro::Task<> ecrireSignature(StockageCloud& stockage,
                              QString cheminDocument,
                              QByteArray png,
                              Horodatage date,
                              EntetesRest entetes = {});
