#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class Carte;
class Horodatage;
struct OperationRejouee;

// The record of a queued modification that met a newer version on the server.
namespace ConflitSync
{
inline const QString texteConflit =
    QStringLiteral("Ce document a été modifié ailleurs entretemps — en attente de décision du propriétaire.");
// Fields that the comparison of two versions leaves out.
inline const QStringList champsIgnores = {QStringLiteral("appareil_id"), QStringLiteral("auteur_id"),
                                          QStringLiteral("modif_timestamp")};

// Every field of donnees but the ignored ones holds the same value on the server.
bool dejaAppliquee(const Carte& versionServeur, const Carte& donnees);

// Writes the conflict document and its alert notification together, under ids derived from the
// operation (a second send finds them written).
QCoro::Task<> enregistrerConflit(OperationRejouee operation,
                                 QString collection,
                                 QString documentId,
                                 Carte versionServeur,
                                 Carte versionLocale,
                                 Horodatage attendu,
                                 Horodatage reel);
} // namespace ConflitSync
