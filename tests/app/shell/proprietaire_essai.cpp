/*
 * Builds a test owner and shop in dependency order: the new account's uid goes into both the
 * profile and the shop, and a stored sector supplies the shop's sector id. Each backend call is
 * waited for before the next one starts.
 */
#include "tests/app/shell/proprietaire_essai.h"

#include <optional>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/repositories/boutique/boutique_repository.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/session/user_repository.h"
#include "app/presentation/providers/boutique/boutique_repository_provider.h"
#include "app/presentation/providers/session/user_providers.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/state/conteneur.h"
#include "tests/platform/attente_erreur.h"

using namespace Qt::StringLiterals;

QString creerProprietaireEtBoutique(
    Conteneur& conteneur, KitCloud& kit, const QString& email, const QString& nom, const QString& nomBoutique)
{
    // The password is fixed, so a test that signs this owner in again must use the same one.
    const UtilisateurCloud utilisateur = attendre(kit.auth().inscrire(email, u"secret1"_s));
    attendre(conteneur.lire(userRepositoryProvider)
                 ->creerProfilProprietaire(email, nom, u"+237690000000"_s, utilisateur.uid));
    const InstantaneRequete secteurs = attendre(
        kit.documents().lire(RequeteCloud(kit.documents().collection(u"secteurs_activite"_s)).limiter(1)));
    NouvelleBoutique boutique;
    boutique.nom = nomBoutique;
    // Needs at least one sector already stored, since front() has no valid result on an empty
    // list.
    boutique.secteurId = secteurs.documents.front().id();
    boutique.deviseCode = u"XAF"_s;
    boutique.langue = u"fr"_s;
    boutique.paysNom = u"Cameroun"_s;
    boutique.paysCode = u"CM"_s;
    boutique.proprietaireUid = utilisateur.uid;
    // The profile resolved before the document existed is resolved again, then the new shop made active.
    conteneur.invalider(currentUserProfileProvider);
    const QString boutiqueId = attendre(conteneur.lire(boutiqueRepositoryProvider)->creerBoutique(boutique));
    // Set only once creation has finished, because the id comes from its result and readers of the
    // provider then find a shop that exists.
    conteneur.ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutiqueId));
    return boutiqueId;
}
