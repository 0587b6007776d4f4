/*
 * Clears the state of a session through a list of labelled steps run in order, and publishes the
 * labels of the failed ones as a text in a state provider. The guard provider listens to the
 * authentication state, remembers the last uid seen and runs the same reset when a known user is
 * replaced or leaves. The steps reach the container through the Ref that the reset object holds.
 */
#include "app/core/session/reinitialisation_session.h"

#include <QDebug>
#include <QStringList>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/boutiques_accessibles_providers.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/services/rest/nom_type_erreur.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/core/session/arret_synchronisation.h"
#include "app/core/session/cold_start_controller.h"
#include "app/data/sources/session_providers.h"

std::vector<EtapeReinitialisation> etapesReinitialisationSession()
{
    // The lambdas capture nothing and get the Ref when they run, so building this list, which is
    // also the constructor's default argument, reads no provider.
    return {
        {QStringLiteral("boutique active"),
         [](const Ref& ref) { ref.conteneur().ecrire(activeBoutiqueIdProvider, std::optional<QString>()); }},
        {QStringLiteral("synchronisation"), [](const Ref& ref) { arreterSynchronisation(ref); }},
        {QStringLiteral("démarrage à froid"),
         [](const Ref& ref) { ref.read(coldStartControllerProvider)->reinitialiser(); }},
        {QStringLiteral("listes REST"), [](const Ref&) { RegistreListesRest::reinitialiserTout(); }},
        {QStringLiteral("profil"), [](const Ref& ref) { ref.invalider(currentUserProfileProvider); }},
        {QStringLiteral("permissions"), [](const Ref& ref) { ref.invalider(currentPermissionsProvider); }},
        {QStringLiteral("boutiques accessibles"),
         [](const Ref& ref) { ref.invalider(accessibleBoutiquesDetailProvider); }},
    };
}

ReinitialisationSession::ReinitialisationSession(Ref ref, std::vector<EtapeReinitialisation> etapes)
    : m_ref(std::move(ref))
    , m_etapes(std::move(etapes))
{
}

void ReinitialisationSession::executer()
{
    QStringList echecs;
    for (const EtapeReinitialisation& etape : m_etapes) {
        // The try sits inside the loop, so an exception ends one step and the loop goes on with
        // the next.
        try {
            etape.effet(m_ref);
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Remise à zéro de la session : échec de « %1 » (%2)")
                                      .arg(etape.libelle, nomTypeErreur(std::current_exception()));
            echecs.append(etape.libelle);
        }
    }
    // Written after a full success too: an empty list gives no text, which clears the message of
    // an earlier run.
    m_ref.conteneur().ecrire(erreurReinitialisationSessionProvider, texteErreurReinitialisation(echecs));
}

std::optional<QString> texteErreurReinitialisation(const QStringList& libellesEchoues)
{
    if (libellesEchoues.isEmpty())
        return std::nullopt;
    return QStringLiteral("La remise à zéro de la session est incomplète (") +
           libellesEchoues.join(QStringLiteral(", ")) +
           QStringLiteral("). Fermez puis relancez l'application avant de continuer.");
}

bool doitReinitialiser(const std::optional<QString>& precedent, const std::optional<QString>& actuel)
{
    // From none to "a" gives false, "a" to "a" false, "a" to "b" true, and "a" to none true.
    return precedent && precedent != actuel;
}

const Provider<std::shared_ptr<ReinitialisationSession>> reinitialisationSessionProvider =
    provider(QStringLiteral("reinitialisationSessionProvider"),
             [](Ref& ref) { return std::make_shared<ReinitialisationSession>(ref); });

const ProviderEtat<std::optional<QString>> erreurReinitialisationSessionProvider = providerEtat(
    QStringLiteral("erreurReinitialisationSessionProvider"), [](Ref&) { return std::optional<QString>(); });

const Provider<std::monostate> gardienSessionProvider =
    provider(QStringLiteral("gardienSessionProvider"), [](Ref& ref) {
        // Shared so that the uid outlives this builder and can be assigned from the callback,
        // whose own captures are const.
        auto dernierUid = std::make_shared<std::optional<QString>>();
        Ref r = ref;
        ref.ecouter(
            authStateProvider,
            [dernierUid, r](const EtatAsync<std::optional<UtilisateurCloud>>& etat) {
                // A state without data leaves the remembered uid as it was, so it does not count
                // as a sign-out.
                if (!etat.aDonnee())
                    return;
                const std::optional<UtilisateurCloud>& utilisateur = *etat.valeur();
                const std::optional<QString> uid =
                    utilisateur ? std::optional<QString>(utilisateur->uid) : std::nullopt;
                // The first known user finds no remembered uid, so it causes no reset.
                if (doitReinitialiser(*dernierUid, uid))
                    r.read(reinitialisationSessionProvider)->executer();
                *dernierUid = uid;
            },
            true);
        return std::monostate();
    });
