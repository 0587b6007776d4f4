#pragma once

#include <QString>
#include <QStringList>

// Paths of documents and collections, relative to a project's documents root: segments joined by "/",
// an even count for a document ("boutiques/s1"), odd for a collection ("boutiques/s1/ventes").

// Resource root of a project: "projects/P/databases/(default)/documents".
QString racineDocuments(const QString& projet);
// Full resource name of a document: racine + "/" + chemin.
QString nomDocument(const QString& projet, const QString& chemin);

// Checks each segment (non-empty, not "." or "..", no "/", not "__…__", at most 1500 bytes);
// throws INVALID_ARGUMENT naming the path.
void validerSegments(const QStringList& segments, const QString& pourMessage);
// A document path from its segments (validated, even count).
QString cheminDocumentValide(const QStringList& segments);
// The document path of a full name of this project's database; throws INVALID_ARGUMENT otherwise.
QString cheminDepuisNom(const QString& projet, const QString& nom);

QString parentDe(const QString& cheminDocument); // "boutiques/s1" for "boutiques/s1/ventes/v1", "" at the top
QString collectionDe(const QString& cheminDocument); // "ventes"
QString idDe(const QString& cheminDocument);         // "v1"
