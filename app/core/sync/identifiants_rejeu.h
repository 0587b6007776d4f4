#pragma once

#include <QString>

#include "app/core/services/rest/firestore_rest_commit_service.h"

class Carte;
struct OperationsEnAttenteTableData;

// Identifiers that stay the same each time one queued operation is sent again, so that the backend
// and the document ids recognise a send that was already applied.
namespace IdentifiantsRejeu
{
// The device that queued the row, the row id and its creation time (a rebuilt cache reuses row ids).
QString idOperation(const OperationsEnAttenteTableData& operation);
// The header that carries the id; etape tells apart the several commits of one operation.
EntetesRest entetes(const QString& idOperation, const QString& etape = {});
// 20 letters and digits derived from the text.
QString idDocumentDerive(const QString& source);
// The payload's text at cle, refused unless it is one path segment (a value that is not a text is empty).
QString segmentChemin(const Carte& payload, const QString& cle);
} // namespace IdentifiantsRejeu
