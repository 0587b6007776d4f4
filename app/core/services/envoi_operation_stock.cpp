/*
 * Routes a stock operation by the connectivity flag: a server call when online, a row in the local
 * pending queue when offline. The public method only passes copies of the members to a static
 * coroutine, which does the work.
 */
#include "app/core/services/envoi_operation_stock.h"

#include "app/core/services/erreur_fonction_serveur.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/sources/session_providers.h"
#include "platform/state/conteneur.h"
#include "platform/values/json_texte.h"

EnvoiOperationStock::EnvoiOperationStock(QString fonction, QString typeEnAttente)
    : m_fonction(std::move(fonction))
    , m_typeEnAttente(std::move(typeEnAttente))
{
}

// Not a coroutine itself: envoyerAvec gets its own copies of the members and never touches this
// object, which may therefore be destroyed while the call is under way. The container is passed by
// reference and must stay alive.
QCoro::Task<EnvoiOperationStock::Resultat>
EnvoiOperationStock::envoyer(Conteneur& conteneur, QString boutiqueId, Carte arguments)
{
    return envoyerAvec(m_fonction, m_typeEnAttente, m_appel, conteneur, std::move(boutiqueId),
                       std::move(arguments));
}

QCoro::Task<EnvoiOperationStock::Resultat> EnvoiOperationStock::envoyerAvec(QString fonction,
                                                                            QString typeEnAttente,
                                                                            AppelReessayable appel,
                                                                            Conteneur& conteneur,
                                                                            QString boutiqueId,
                                                                            Carte arguments)
{
    if (!conteneur.lire(estEnLigneProvider)) {
        // The local shared pointer keeps the database open until the row has been added.
        const std::shared_ptr<AppDatabase> database = conteneur.lire(appDatabaseProvider);
        QCoro::Task<qint64> ajout = database->operationsEnAttenteDao().ajouterOperation(
            AppareilIdService::identifiantOuInconnu(), boutiqueId,
            QString::fromUtf8(versJsonTexte(Valeur(arguments))), typeEnAttente);
        co_await std::move(ajout);
        co_return Resultat::enFile;
    }
    // The stock warning goes along with the call as the caution for a failure that leaves the
    // outcome uncertain.
    QCoro::Task<Carte> envoi =
        appel.appeler(std::move(fonction), std::move(arguments), ErreurFonctionServeur::avertissementStock);
    co_await std::move(envoi);
    // Reached only when the call did not throw, so a failure can never be reported as applied.
    co_return Resultat::applique;
}
