#pragma once

#include <QCoroTask>

#include "platform/values/valeur.h"

// The network's server calls made through the REST caller; a refusal arrives as CloudFunctionRestException.
namespace ReseauRepositoryRest
{

// One country's overrides, the document construireDonneesPays built; the answer is not read.
QCoro::Task<> definirConfigReseauPays(Carte document);
// The caller's scale, the answer as it comes.
QCoro::Task<Carte> lireBaremeReseau();

} // namespace ReseauRepositoryRest
