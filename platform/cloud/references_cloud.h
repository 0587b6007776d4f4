#pragma once

#include <QString>

// Paths of documents and collections, relative to the documents root ("boutiques/b1/ventes/v1").
// Segments are non-empty and contain no "/"; a collection has an odd number of them, a document an
// even number. The constructors throw ErreurCloud "invalid-argument" otherwise.

class RefCollection;

class RefDocument
{
public:
    explicit RefDocument(QString chemin);

    const QString& chemin() const { return m_chemin; }
    QString id() const;
    QString cheminParent() const; // the collection's path
    RefCollection collection(const QString& nom) const;

    friend bool operator==(const RefDocument&, const RefDocument&) = default;

private:
    QString m_chemin;
};

class RefCollection
{
public:
    explicit RefCollection(QString chemin);

    const QString& chemin() const { return m_chemin; }
    QString id() const;
    // The document holding this collection, empty for a top-level collection.
    QString cheminParent() const;
    RefDocument document(const QString& id) const;
    // A document with a new 20-character id drawn here.
    RefDocument nouveauDocument() const;

private:
    QString m_chemin;
};
