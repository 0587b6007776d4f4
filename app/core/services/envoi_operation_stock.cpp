#include "app/core/services/envoi_operation_stock.h"

#include <QUuid>

#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/sync/identifiants_rejeu.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/sources/session_providers.h"
#include "platform/state/conteneur.h"
#include "platform/values/json_texte.h"

EnvoiOperationStock::EnvoiOperationStock(QString fonction, QString typeEnAttente)
    : m_etat(std::make_shared<Etat>(Etat{std::move(fonction), std::move(typeEnAttente), std::nullopt}))
{
}

QCoro::Task<EnvoiOperationStock::Resultat>
EnvoiOperationStock::envoyer(Conteneur& conteneur, QString boutiqueId, Carte arguments)
{
    return envoyerAvec(m_etat, conteneur, std::move(boutiqueId), std::move(arguments));
}

QCoro::Task<EnvoiOperationStock::Resultat> EnvoiOperationStock::envoyerAvec(std::shared_ptr<Etat> etat,
                                                                            Conteneur& conteneur,
                                                                            QString boutiqueId,
                                                                            Carte arguments)
{
    const QByteArray texte = versJsonTexte(Valeur(arguments));
    if (!conteneur.lire(estEnLigneProvider)) {
        const std::shared_ptr<AppDatabase> database = conteneur.lire(appDatabaseProvider);
        QCoro::Task<qint64> ajout = database->operationsEnAttenteDao().ajouterOperation(
            AppareilIdService::identifiantOuInconnu(), boutiqueId, QString::fromUtf8(texte),
            etat->typeEnAttente);
        co_await std::move(ajout);
        co_return Resultat::enFile;
    }
    if (!etat->incertain || etat->incertain->first != texte)
        etat->incertain = std::pair(texte, QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString id = etat->incertain->second;
    try {
        QCoro::Task<Carte> appel = AppelFonctionServeur::appeler(etat->fonction, std::move(arguments),
                                                                 ErreurFonctionServeur::avertissementStock,
                                                                 IdentifiantsRejeu::entetes(id));
        co_await std::move(appel);
    } catch (const ErreurFonctionServeur& e) {
        if (!e.reseau())
            etat->incertain.reset();
        throw;
    } catch (...) {
        etat->incertain.reset();
        throw;
    }
    etat->incertain.reset();
    co_return Resultat::applique;
}
