/*
 * Calls a server function with whatever token the session gives and turns the REST layer's refusal
 * into ErreurFonctionClient, with a normalised code and the message and details carried over.
 */
#include "app/core/services/appel_fonction_client.h"

#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/services/rest/configuration_rest.h"

ErreurFonctionClient::ErreurFonctionClient(QString code, QString message, Valeur details)
    : Erreur(std::move(message))
    , m_code(std::move(code))
    , m_details(std::move(details))
{
}

namespace AppelFonctionClient
{

QCoro::Task<Carte> appeler(QString nom, Carte arguments)
{
    // Taken outside the try: a failure to get the token goes up as it is, like every failure other
    // than CloudFunctionRestException.
    const QString jeton = co_await ConfigurationRest::jeton();
    try {
        co_return co_await CloudFunctionsRestService::callAvecJeton(jeton, std::move(nom),
                                                                    std::move(arguments));
    } catch (const CloudFunctionRestException& e) {
        throw ErreurFonctionClient(ErreurFonctionServeur::normaliserCode(e.statut()), e.message(),
                                   e.details());
    }
}

} // namespace AppelFonctionClient
