#pragma once

#include <qcoro/qcorotask.h>

#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "platform/values/valeur.h"

// Server functions called by name as the signed-in user, with no time limit.
namespace CloudFunctionsRestService
{
// Fails with CloudFunctionRestException, Erreur "Utilisateur non authentifié." or a network ErreurCommitRest.
QCoro::Task<Carte> call(QString nom, Carte arguments, EntetesRest entetes = {});
// The same with a token already taken; a null token calls without one (functions open before sign-in).
QCoro::Task<Carte> callAvecJeton(QString jeton, QString nom, Carte arguments, EntetesRest entetes = {});
} // namespace CloudFunctionsRestService

namespace AppelFonctionServeur
{
// Every failure reaches the caller as ErreurFonctionServeur.
QCoro::Task<Carte> appeler(QString nom,
                           Carte arguments,
                           QString avertissementIncertain = ErreurFonctionServeur::avertissementStock,
                           EntetesRest entetes = {});
} // namespace AppelFonctionServeur
