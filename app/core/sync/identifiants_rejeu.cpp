/*
 * Turns a queued row into the identifiers its replay sends, from stored values alone, so that a
 * second send repeats the same header and document id. Changing a format here would make rows
 * already sent once look new.
 */
#include "app/core/sync/identifiants_rejeu.h"

#include <QCryptographicHash>
#include <QUrl>

#include "app/data/local/tables/operations_en_attente_table.h"
#include "app/data/repositories/segment_chemin.h"
#include "platform/cloud/entete_id_operation.h"
#include "platform/values/valeur.h"

namespace IdentifiantsRejeu
{

QString idOperation(const OperationsEnAttenteTableData& operation)
{
    // Percent-encoding turns a slash in the device id into %2F, so the separators stay
    // unambiguous.
    return QString::fromLatin1(QUrl::toPercentEncoding(operation.appareilId)) + QLatin1Char('/') +
           QString::number(operation.id) + QLatin1Char('/') +
           QString::number(operation.dateCreation.toSecsSinceEpoch());
}

EntetesRest entetes(const QString& idOperation, const QString& etape)
{
    const QString valeur = etape.isEmpty() ? idOperation : idOperation + QLatin1Char('/') + etape;
    return {{QByteArray(enteteIdOperation), valeur.toLatin1()}};
}

QString idDocumentDerive(const QString& source)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray empreinte = QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha256);
    QString id;
    // Each digest byte picks a character modulo 62: byte 200 gives index 14, the letter O. The
    // unsigned cast keeps the index from going negative where char is signed.
    for (int i = 0; i < 20; ++i)
        id += QLatin1Char(alphabet[static_cast<unsigned char>(empreinte[i]) % 62]);
    return id;
}

QString segmentChemin(const Carte& payload, const QString& cle)
{
    const QString texte = payload.valeur(cle).versTexte();
    exigerSegmentChemin(texte, cle);
    return texte;
}

} // namespace IdentifiantsRejeu
