/*
 * Holds the backend root and the token source in process-wide variables and builds the request
 * addresses from the root and the settings. Addresses are computed at each call, so a root set
 * later applies to the next address asked for.
 */
#include "app/core/services/rest/configuration_rest.h"

#include "app/data/local/reglages.h"

namespace
{
QUrl& racineDefinie()
{
    static QUrl racine;
    return racine;
}

ConfigurationRest::SourceJeton& sourceDefinie()
{
    static ConfigurationRest::SourceJeton source;
    return source;
}

QString racineTexte()
{
    QString texte = ConfigurationRest::racine().toString();
    // The address builders add their own slash, so one left at the end of the root would be
    // doubled.
    while (texte.endsWith(QLatin1Char('/')))
        texte.chop(1);
    return texte;
}
} // namespace

namespace ConfigurationRest
{

void definirRacine(const QUrl& racine)
{
    racineDefinie() = racine;
}

QUrl racine()
{
    if (!racineDefinie().isEmpty())
        return racineDefinie();
    return QUrl(lireReglage(Reglages::hoteRest));
}

void definirSourceJeton(SourceJeton source)
{
    sourceDefinie() = std::move(source);
}

QCoro::Task<QString> jeton()
{
    // The copy keeps the source alive during the await even if definirSourceJeton replaces it
    // meanwhile.
    const SourceJeton source = sourceDefinie();
    if (!source)
        co_return QString();
    co_return co_await source();
}

QString racineRessources()
{
    return QStringLiteral("projects/") + lireReglage(Reglages::projetBackend) +
           QStringLiteral("/databases/(default)/documents");
}

QString adresseDocuments()
{
    return racineTexte() + QStringLiteral("/v1/") + racineRessources();
}

QUrl adresseFonction(const QString& nom)
{
    return QUrl(racineTexte() + QLatin1Char('/') + lireReglage(Reglages::projetBackend) + QLatin1Char('/') +
                lireReglage(Reglages::regionFonctions) + QLatin1Char('/') + nom);
}

} // namespace ConfigurationRest
