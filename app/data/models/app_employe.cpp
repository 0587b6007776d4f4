/*
 * Reads collaborators from their stored maps and finds the name to show for the author of a
 * record. Reading is strict: a bad field, down to a single permission, refuses the whole
 * collaborator. The name search works on a list of collaborators already read and compares their
 * document ids with the author's uid.
 */
#include "app/data/models/app_employe.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/erreur.h"

namespace
{

const QString quoi = QStringLiteral("Collaborateur");

// Rebuilds the two-level map, module then action, while checking it. {"ventes": {"creer": true}}
// passes; with 1 in place of true it throws, so code using the result can count on booleans. Null
// gives an empty map, with no permission listed.
Carte lirePermissions(const Valeur& champ)
{
    if (champ.estNul())
        return {};
    const QString erreur = QStringLiteral("Collaborateur : le champ permissions doit associer à chaque "
                                          "module une carte d'actions à valeur booléenne.");
    if (!champ.estCarte())
        throw ErreurValeur(erreur);
    Carte permissions;
    for (const auto& [module, actions] : champ.carte()) {
        if (!actions.estCarte())
            throw ErreurValeur(erreur);
        Carte copie;
        for (const auto& [action, accordee] : actions.carte()) {
            if (!accordee.estBooleen())
                throw ErreurValeur(erreur);
            copie.inserer(action, accordee.versBooleen());
        }
        // A module with no actions is kept, with an empty map.
        permissions.inserer(module, std::move(copie));
    }
    return permissions;
}

} // namespace

AppEmploye AppEmploye::depuisFirestore(const QString& id, const Carte& donnees)
{
    lireListeTextes(donnees, QStringLiteral("boutiques_ids"), quoi); // checked, not kept

    AppEmploye e;
    e.id = id;
    e.nom = lireTexte(donnees, QStringLiteral("nom"), {}, quoi);
    e.email = lireTexte(donnees, QStringLiteral("email"), {}, quoi);
    e.telephone = lireTexte(donnees, QStringLiteral("telephone"), {}, quoi);
    e.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("actif"), quoi);
    e.permissions = lirePermissions(donnees.valeur(QStringLiteral("permissions")));
    e.matricule = lireTexteOptionnel(donnees, QStringLiteral("matricule"), quoi);
    e.adresse = lireTexteOptionnel(donnees, QStringLiteral("adresse"), quoi);
    e.roleLabel = lireTexteOptionnel(donnees, QStringLiteral("role_label"), quoi);
    // Absent or null means not allowed.
    e.autoriseAutoGestion =
        lireBooleenOptionnel(donnees, QStringLiteral("autorise_auto_gestion"), quoi).value_or(false);
    return e;
}

// No uid gives "Inconnu". A uid that matches nobody gives "Propriétaire", so the list must hold
// all the shop's collaborators: one left out of it would be shown as the owner.
QString nomAuteurParmi(const std::optional<QString>& uid, const QList<AppEmploye>& employes)
{
    if (!uid)
        return QStringLiteral("Inconnu");
    for (const AppEmploye& e : employes) {
        // The name is returned even when empty; there is no fallback for a collaborator without
        // one.
        if (e.id == *uid)
            return e.nom;
    }
    return QStringLiteral("Propriétaire");
}
