/*
 * Streams the settings of a shop's public catalogue and changes them through server functions.
 * Reading listens to a single settings document; each change packs the shop id, the new value and
 * the device id into a map and passes it to appeler, which turns a refusal into a
 * CatalogueException. The setters discard the function's reply and do not touch the document
 * themselves.
 */
#include "app/core/repositories/demandes/catalogue_public_repository.h"

#include "app/core/services/appel_fonction_serveur.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "platform/cloud/base_documents.h"
#include "platform/values/valeur.h"

CataloguePublicRepository::CataloguePublicRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<AppCatalogueReglages> CataloguePublicRepository::ecouterReglages(const QString& boutiqueId) const
{
    // The id becomes part of a path, where a slash would shift the levels: "a/b" would give
    // boutiques/a/b/catalogue_public, four segments, which names a document and not a collection.
    // The refusal arrives as the stream's error, not as an exception from this call.
    if (boutiqueId.isEmpty() || boutiqueId.contains(QLatin1Char('/')))
        return Flux<AppCatalogueReglages>::echec(
            std::make_exception_ptr(CatalogueException(QStringLiteral("Erreur inattendue."))));
    const RefDocument reglages =
        m_documents.collection(QStringLiteral("boutiques/%1/catalogue_public").arg(boutiqueId))
            .document(QStringLiteral("reglages"));
    return convertirFlux(m_documents.ecouter(reglages), [](const InstantaneDocument& d) {
        return AppCatalogueReglages::depuisFirestore(d.existe() ? std::optional(d.donnees()) : std::nullopt);
    });
}

QCoro::Task<Carte> CataloguePublicRepository::appeler(QString nom, Carte arguments)
{
    // Carries the converted refusal out of the handler. Success returns from inside the try and
    // other exceptions pass by, so the final throw is reached only when refus is filled.
    std::optional<CatalogueException> refus;
    try {
        QCoro::Task<Carte> appel = CloudFunctionsRestService::call(std::move(nom), std::move(arguments));
        co_return co_await std::move(appel);
    } catch (const CloudFunctionRestException& e) {
        // An empty server message is replaced, so the caller has a text to show.
        refus.emplace(e.message().isEmpty() ? QStringLiteral("Erreur inattendue.") : e.message());
    }
    throw *refus;
}

QCoro::Task<> CataloguePublicRepository::definirLien(QString boutiqueId, QString lien)
{
    Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId},
                    {QStringLiteral("lien"), lien},
                    {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()}};
    co_await appeler(QStringLiteral("definirLienCatalogue"), std::move(arguments));
}

QCoro::Task<> CataloguePublicRepository::definirActif(QString boutiqueId, bool actif)
{
    Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId},
                    {QStringLiteral("actif"), actif},
                    {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()}};
    co_await appeler(QStringLiteral("definirCatalogueActif"), std::move(arguments));
}

QCoro::Task<> CataloguePublicRepository::definirDemandesActives(QString boutiqueId, bool actif)
{
    Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId},
                    {QStringLiteral("actif"), actif},
                    {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()}};
    co_await appeler(QStringLiteral("definirDemandesActives"), std::move(arguments));
}

QCoro::Task<>
CataloguePublicRepository::definirWhatsapp(QString boutiqueId, std::optional<QString> numero, bool actif)
{
    // The numero key is sent even when there is no number: an empty text then stands for clearing
    // it. actif is sent as given, whether or not a number is present.
    Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId},
                    {QStringLiteral("numero"), numero.value_or(QString())},
                    {QStringLiteral("actif"), actif},
                    {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()}};
    co_await appeler(QStringLiteral("definirWhatsappCatalogue"), std::move(arguments));
}
