/*
 * Forwards two network operations to server functions of the same names, passing the given
 * document or an empty map, and lets failures through untranslated.
 */
#include "app/core/repositories/reseau/reseau_repository_rest.h"

#include "app/core/services/appel_fonction_serveur.h"

namespace ReseauRepositoryRest
{

QCoro::Task<> definirConfigReseauPays(Carte document)
{
    co_await CloudFunctionsRestService::call(QStringLiteral("definirConfigReseau"), std::move(document));
}

QCoro::Task<Carte> lireBaremeReseau()
{
    co_return co_await CloudFunctionsRestService::call(QStringLiteral("lireBaremeReseau"), Carte());
}

} // namespace ReseauRepositoryRest
