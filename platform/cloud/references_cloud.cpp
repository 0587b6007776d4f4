/*
 * Builds references to documents and collections from slash-separated paths, and moves between the
 * two levels. Every path passes the same check in the constructors, which throw ErreurCloud on a
 * bad one, so the accessors can cut the string without checking again. An even number of segments
 * names a document, an odd number a collection.
 */
#include "platform/cloud/references_cloud.h"

#include <utility>

#include "platform/cloud/erreur_cloud.h"
#include "platform/values/identifiant.h"

namespace
{

// Segments are counted in place: a path is checked each time a reference is made.
QString verifierChemin(QString chemin, bool document)
{
    qsizetype segments = 1;
    // An empty path has no '/' for the loop to examine, so it is marked as invalid from the start.
    bool segmentVide = chemin.isEmpty();
    for (qsizetype i = 0; i < chemin.size(); ++i)
        if (chemin.at(i) == QLatin1Char('/')) {
            // A '/' at the start, at the end or followed by another one ("a//b") reveals an empty
            // segment.
            ++segments;
            segmentVide =
                segmentVide || i == 0 || i + 1 == chemin.size() || chemin.at(i + 1) == QLatin1Char('/');
        }
    // "clients/42" has two segments and is a document; "clients/42/notes" has three and is a
    // collection.
    const bool formeValide = !segmentVide && (segments % 2 == 0) == document;
    if (!formeValide) {
        throw ErreurCloud(QStringLiteral("invalid-argument"),
                          document ? QStringLiteral("Chemin de document invalide : « %1 ».").arg(chemin)
                                   : QStringLiteral("Chemin de collection invalide : « %1 ».").arg(chemin));
    }
    return chemin;
}

} // namespace

RefDocument::RefDocument(QString chemin)
    : m_chemin(verifierChemin(std::move(chemin), true))
{
}

// A checked path has no empty segment: its last '/' separates the id from the parent.
QString RefDocument::id() const
{
    return m_chemin.sliced(m_chemin.lastIndexOf(QLatin1Char('/')) + 1);
}

QString RefDocument::cheminParent() const
{
    // A document path has at least two segments, so a '/' is always found.
    return m_chemin.first(m_chemin.lastIndexOf(QLatin1Char('/')));
}

RefCollection RefDocument::collection(const QString& nom) const
{
    // The joined path is checked as a whole, not the name alone: "a/b" throws because the count
    // becomes even, while "a/b/c" gives a deeper collection.
    return RefCollection(m_chemin + QLatin1Char('/') + nom);
}

RefCollection::RefCollection(QString chemin)
    : m_chemin(verifierChemin(std::move(chemin), false))
{
}

QString RefCollection::id() const
{
    // For a top-level collection lastIndexOf gives -1, so the cut starts at 0 and the whole path
    // is the id.
    return m_chemin.sliced(m_chemin.lastIndexOf(QLatin1Char('/')) + 1);
}

QString RefCollection::cheminParent() const
{
    const qsizetype barre = m_chemin.lastIndexOf(QLatin1Char('/'));
    // A top-level collection has no parent document: the result is then an empty string.
    return barre < 0 ? QString() : m_chemin.first(barre);
}

RefDocument RefCollection::document(const QString& id) const
{
    return RefDocument(m_chemin + QLatin1Char('/') + id);
}

RefDocument RefCollection::nouveauDocument() const
{
    // The id is generated locally and nothing is written: the document exists only once a write to
    // it is made.
    return document(genererIdDocument());
}
