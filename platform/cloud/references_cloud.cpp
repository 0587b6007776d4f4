#include "platform/cloud/references_cloud.h"

#include <utility>

#include <QStringList>

#include "platform/cloud/erreur_cloud.h"
#include "platform/values/identifiant.h"

namespace
{

QString verifierChemin(QString chemin, bool document)
{
    const QStringList segments = chemin.split(QLatin1Char('/'));
    const bool formeValide = !segments.contains(QString()) && (segments.size() % 2 == 0) == document;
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

QString RefDocument::id() const
{
    return m_chemin.section(QLatin1Char('/'), -1);
}

QString RefDocument::cheminParent() const
{
    return m_chemin.section(QLatin1Char('/'), 0, -2);
}

RefCollection RefDocument::collection(const QString& nom) const
{
    return RefCollection(m_chemin + QLatin1Char('/') + nom);
}

RefCollection::RefCollection(QString chemin)
    : m_chemin(verifierChemin(std::move(chemin), false))
{
}

QString RefCollection::id() const
{
    return m_chemin.section(QLatin1Char('/'), -1);
}

QString RefCollection::cheminParent() const
{
    return m_chemin.contains(QLatin1Char('/')) ? m_chemin.section(QLatin1Char('/'), 0, -2) : QString();
}

RefDocument RefCollection::document(const QString& id) const
{
    return RefDocument(m_chemin + QLatin1Char('/') + id);
}

RefDocument RefCollection::nouveauDocument() const
{
    return document(genererIdDocument());
}
