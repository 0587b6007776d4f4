/*
 * Records one treasury movement by packing its values into a map of named arguments and sending it
 * to the server function enregistrerMouvementTresorerie. The caller's task ends when that call
 * ends, and a failure of the call passes through to the caller.
 */
#include "app/core/repositories/tresorerie_repository.h"

#include "app/core/services/appel_fonction_serveur.h"
#include "app/data/local/appareil_id_service.h"
#include "platform/values/valeur.h"

TresorerieRepository::TresorerieRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

QCoro::Task<> TresorerieRepository::enregistrerMouvement(QString boutiqueId,
                                                         QString type,
                                                         QString source,
                                                         QString destination,
                                                         Nombre montant,
                                                         std::optional<QString> notes,
                                                         std::optional<QString> receptionLieeId,
                                                         std::optional<QString> motif)
{
    // notes and receptionLieeId keep their key even when absent, with an empty Valeur() in its
    // place, so these eight keys are in every call.
    Carte arguments{
        {QStringLiteral("boutiqueId"), boutiqueId},
        {QStringLiteral("type"), type},
        {QStringLiteral("source"), source},
        {QStringLiteral("destination"), destination},
        {QStringLiteral("montant"), montant.versValeur()},
        {QStringLiteral("notes"), notes ? Valeur(*notes) : Valeur()},
        {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()},
        {QStringLiteral("receptionLieeId"), receptionLieeId ? Valeur(*receptionLieeId) : Valeur()}};
    // Unlike notes, an absent motif leaves no key at all: eight arguments without it, nine with
    // it.
    if (motif)
        arguments.inserer(QStringLiteral("motif"), *motif);
    QCoro::Task<Carte> appel =
        AppelFonctionServeur::appeler(QStringLiteral("enregistrerMouvementTresorerie"), std::move(arguments),
                                      ErreurFonctionServeur::avertissementPaiements);
    // The returned map is dropped, so ending without an exception is the caller's only sign of
    // success.
    co_await std::move(appel);
}
