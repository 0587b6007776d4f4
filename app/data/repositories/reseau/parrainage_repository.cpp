/*
 * Links a shop to its sponsor. The shop document is followed or read once from the database and
 * converted to an adapter, while associating a sponsor and finding its name go through server
 * functions. Their answers are read leniently: a missing or badly typed text becomes none instead
 * of an error.
 */
#include "app/data/repositories/reseau/parrainage_repository.h"

#include "app/data/models/reseau/document_snapshot_adapter.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/fonctions_cloud.h"
#include "platform/values/valeur.h"

namespace
{

// An answer that is not a map gives none too, so the callers need no shape check of their own.
std::optional<QString> texteDe(const Valeur& reponse, const QString& cle)
{
    if (!reponse.estCarte())
        return std::nullopt;
    const Valeur& v = reponse.carte().valeur(cle);
    return v.estTexte() ? std::optional(v.versTexte()) : std::nullopt;
}

} // namespace

ParrainageRepository::ParrainageRepository(BaseDocuments& documents, FonctionsCloud& fonctions)
    : m_documents(documents)
    , m_fonctions(fonctions)
{
}

Flux<std::optional<DocumentSnapshotAdapter>>
ParrainageRepository::ecouterBoutique(const QString& boutiqueId) const
{
    return convertirFlux(m_documents.ecouter(m_documents.document(QStringLiteral("boutiques/") + boutiqueId)),
                         [](const InstantaneDocument& d) {
                             // Both returns must have exactly this optional type, because the
                             // lambda's return type is deduced from them.
                             if (!d.existe())
                                 return std::optional<DocumentSnapshotAdapter>();
                             return std::optional(DocumentSnapshotAdapter::depuisFirestore(d.donnees()));
                         });
}

// The id is taken by value so that the coroutine keeps its own copy while suspended.
QCoro::Task<std::optional<DocumentSnapshotAdapter>>
ParrainageRepository::lireBoutique(QString boutiqueId) const
{
    const InstantaneDocument d =
        co_await m_documents.lire(m_documents.document(QStringLiteral("boutiques/") + boutiqueId));
    if (!d.existe())
        co_return std::nullopt;
    co_return DocumentSnapshotAdapter::depuisFirestore(d.donnees());
}

QCoro::Task<QString> ParrainageRepository::associerBoutiqueDealer(QString boutiqueId, QString codeParrain)
{
    Carte arguments;
    arguments.inserer(QStringLiteral("boutiqueId"), boutiqueId);
    arguments.inserer(QStringLiteral("codeParrain"), codeParrain);
    const Valeur reponse =
        co_await m_fonctions.appeler(QStringLiteral("associerBoutiqueDealer"), Valeur(std::move(arguments)));
    // An answer without dealerNom gives an empty string; a failed call has already thrown at the
    // await above.
    co_return texteDe(reponse, QStringLiteral("dealerNom")).value_or(QString());
}

QCoro::Task<NomParrain> ParrainageRepository::resoudreNomParrain(QString boutiqueId)
{
    Carte arguments;
    arguments.inserer(QStringLiteral("boutiqueId"), boutiqueId);
    const Valeur reponse =
        co_await m_fonctions.appeler(QStringLiteral("resoudreNomParrain"), Valeur(std::move(arguments)));
    // The two fields are read independently, so a name can come without a type and the reverse.
    co_return NomParrain{texteDe(reponse, QStringLiteral("nom")), texteDe(reponse, QStringLiteral("type"))};
}
