/*
 * Reads a shop's collaborators strictly, and finds an author's name among them. Permissions are
 * rebuilt entry by entry, so an AppEmploye that exists holds nothing but booleans at the second
 * level of its map.
 */
#include "app/data/models/boutique/app_employe.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/erreur.h"

namespace
{

const QString quoiEmploye = QStringLiteral("Collaborateur");

// Checks both levels and copies as it goes; one bad entry throws, so a partly read permission map
// is not returned.
Carte lirePermissions(const Valeur& champ)
{
    // A null field means no permissions, not an error.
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
        // A module with an empty action map is kept, as a key with an empty map.
        Carte copie;
        for (const auto& [action, accordee] : actions.carte()) {
            if (!accordee.estBooleen())
                throw ErreurValeur(erreur);
            copie.inserer(action, accordee.versBooleen());
        }
        permissions.inserer(module, std::move(copie));
    }
    return permissions;
}

} // namespace

AppEmploye AppEmploye::depuisFirestore(const QString& id, const Carte& donnees)
{
    // Called for its type check alone: a malformed list rejects the whole record before any field
    // is read.
    lireListeTextes(donnees, QStringLiteral("boutiques_ids"), quoiEmploye); // checked, not kept

    AppEmploye e;
    e.id = id;
    e.nom = lireTexte(donnees, QStringLiteral("nom"), {}, quoiEmploye);
    e.email = lireTexte(donnees, QStringLiteral("email"), {}, quoiEmploye);
    e.telephone = lireTexte(donnees, QStringLiteral("telephone"), {}, quoiEmploye);
    e.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("actif"), quoiEmploye);
    e.permissions = lirePermissions(donnees.valeur(QStringLiteral("permissions")));
    e.matricule = lireTexteOptionnel(donnees, QStringLiteral("matricule"), quoiEmploye);
    e.adresse = lireTexteOptionnel(donnees, QStringLiteral("adresse"), quoiEmploye);
    e.roleLabel = lireTexteOptionnel(donnees, QStringLiteral("role_label"), quoiEmploye);
    e.autoriseAutoGestion =
        lireBooleenOptionnel(donnees, QStringLiteral("autorise_auto_gestion"), quoiEmploye).value_or(false);
    return e;
}

QString nomAuteurParmi(const std::optional<QString>& uid, const QList<AppEmploye>& employes)
{
    if (!uid)
        return QStringLiteral("Inconnu");
    // The list must be loaded and complete: an employee's uid missing from it, or an empty list,
    // ends in "Propriétaire" below.
    for (const AppEmploye& e : employes) {
        if (e.id == *uid)
            return e.nom;
    }
    return QStringLiteral("Propriétaire");
}
