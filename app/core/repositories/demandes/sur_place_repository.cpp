/*
 * Manages a shop's on-site mode and its tokens through server functions. Each public method builds
 * a map of arguments, passes it to appeler with the name of a function, and reads the map that
 * comes back. appeler is the one place where failures become SurPlaceException, so the other
 * methods have no handler. No state is kept between calls.
 */
#include "app/core/repositories/demandes/sur_place_repository.h"

#include "app/core/services/appel_fonction_serveur.h"
#include "platform/values/valeur.h"

// Holds the translated exception in an optional and throws it once the handlers are left. An error
// answered by the function is translated from its status and message; anything else is reported as
// a lost connection.
QCoro::Task<Carte> SurPlaceRepository::appeler(QString nom, Carte arguments)
{
    std::optional<SurPlaceException> echec;
    try {
        QCoro::Task<Carte> appel = CloudFunctionsRestService::call(std::move(nom), std::move(arguments));
        co_return co_await std::move(appel);
    } catch (const CloudFunctionRestException& e) {
        echec.emplace(traduireErreurSurPlace(e.statut(), e.message()));
    } catch (...) {
        echec.emplace(QStringLiteral("Connexion requise. Vérifiez votre connexion internet puis réessayez."));
    }
    throw *echec;
}

QCoro::Task<bool> SurPlaceRepository::lireEtat(QString boutiqueId)
{
    Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId}};
    const Carte resultat = co_await appeler(QStringLiteral("lireSurPlaceBoutique"), std::move(arguments));
    // A missing "actif", or one that is not the boolean true, reads as off.
    co_return resultat.valeur(QStringLiteral("actif")) == Valeur(true);
}

QCoro::Task<bool> SurPlaceRepository::definirActif(QString boutiqueId, bool actif)
{
    Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId}, {QStringLiteral("actif"), actif}};
    const Carte resultat = co_await appeler(QStringLiteral("definirSurPlaceBoutique"), std::move(arguments));
    // Returns what the function answers, not the requested value, so the caller can see a change
    // that was not applied.
    co_return resultat.valeur(QStringLiteral("actif")) == Valeur(true);
}

QCoro::Task<QList<AppJetonSurPlace>> SurPlaceRepository::lister(QString boutiqueId)
{
    Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId}};
    const Carte resultat = co_await appeler(QStringLiteral("listerJetonsSurPlace"), std::move(arguments));
    QList<AppJetonSurPlace> jetons;
    const Valeur liste = resultat.valeur(QStringLiteral("jetons"));
    // A reply without a list gives an empty result, and entries that are not maps are skipped
    // without failing the rest.
    if (liste.estListe())
        for (const Valeur& v : liste.liste())
            if (v.estCarte())
                jetons.append(AppJetonSurPlace::depuisMap(v.carte()));
    co_return jetons;
}

QCoro::Task<AppJetonCree> SurPlaceRepository::creer(QString boutiqueId, QString libelle)
{
    Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId}, {QStringLiteral("libelle"), libelle}};
    const Carte resultat = co_await appeler(QStringLiteral("creerJetonSurPlace"), std::move(arguments));
    co_return AppJetonCree::depuisMap(resultat);
}

QCoro::Task<> SurPlaceRepository::revoquer(QString boutiqueId, QString jetonId)
{
    Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId}, {QStringLiteral("jetonId"), jetonId}};
    // The reply is not read: the absence of an exception is what tells the caller that the call
    // succeeded.
    co_await appeler(QStringLiteral("revoquerJetonSurPlace"), std::move(arguments));
}
