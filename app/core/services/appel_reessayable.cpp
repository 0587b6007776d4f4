/*
 * Reserves an operation id for a call before sending it, then keeps or drops it according to the
 * outcome. The state travels to the coroutine as a shared pointer, since the object that started
 * the call may be gone when the answer arrives.
 */
#include "app/core/services/appel_reessayable.h"

#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/sync/identifiants_rejeu.h"
#include "platform/system/uuid.h"
#include "platform/values/json_texte.h"

AppelReessayable::AppelReessayable()
    : m_etat(std::make_shared<Etat>())
{
}

QCoro::Task<Carte>
AppelReessayable::appeler(QString nom, Carte arguments, QString avertissementIncertain) const
{
    return appelerAvec(m_etat, std::move(nom), std::move(arguments), std::move(avertissementIncertain));
}

QCoro::Task<Carte> AppelReessayable::appelerAvec(std::shared_ptr<Etat> etat,
                                                 QString nom,
                                                 Carte arguments,
                                                 QString avertissementIncertain)
{
    // The arguments are serialised before they are moved into the call below. The same name with
    // an amount of 500, then 600, gives two keys and hence two ids.
    const QByteArray cle = nom.toUtf8() + '\n' + versJsonTexte(Valeur(arguments));
    if (!etat->incertain || etat->incertain->first != cle)
        etat->incertain = std::pair(cle, uuidV4());
    const QString id = etat->incertain->second;
    Carte resultat;
    try {
        QCoro::Task<Carte> appel =
            AppelFonctionServeur::appeler(std::move(nom), std::move(arguments),
                                          std::move(avertissementIncertain), IdentifiantsRejeu::entetes(id));
        resultat = co_await std::move(appel);
    } catch (const ErreurFonctionServeur& e) {
        // Only a network failure leaves the effect in doubt; any other refusal frees the id.
        if (!e.reseau())
            etat->incertain.reset();
        throw;
    } catch (...) {
        etat->incertain.reset();
        throw;
    }
    etat->incertain.reset();
    co_return resultat;
}
