/*
 * Computes the dashboard's entries from the owner flag and the permission map, without widgets or
 * stored state. Entries are appended in display order, so moving a block moves its buttons on
 * screen. Most blocks depend on a module test that an owner passes without the map being
 * consulted. What an entry does is carried by its genre, and a route is filled in only where there
 * is a page to open.
 */
#include "app/presentation/screens/boutique/entrees_dashboard.h"

#include "app/domain/entities/app_type_compte.h"
#include "app/domain/roles/permissions.h"
#include "platform/values/valeur.h"

namespace
{

// Builds an entry that opens a page. The labels contain accents, so the literals are decoded as
// UTF-8.
EntreeDashboard entree(const char* libelle, const char* route, bool secondaire = false)
{
    return {QString::fromUtf8(libelle), QString::fromUtf8(route), secondaire, EntreeDashboard::Genre::ouvrir};
}

} // namespace

QList<EntreeDashboard> entreesDashboard(bool proprietaire, const Carte& permissions)
{
    // One permission in the module is enough to open its group; narrower rights are tested inside
    // the group with actionCaisse.
    const auto module = [&](const char* nom) {
        return proprietaire || aAuMoinsUnePermissionDansModule(permissions, QString::fromUtf8(nom));
    };
    const auto actionCaisse = [&](const char* action) {
        return proprietaire ||
               aLaPermission(QString::fromUtf8(action), QStringLiteral("caisse"), permissions, std::nullopt);
    };
    QList<EntreeDashboard> entrees;
    if (module("caisse")) {
        entrees << entree("Nouvelle vente", "/vente/nouvelle") << entree("Ventes", "/ventes");
        if (actionCaisse("voir_historique_sessions_caisse"))
            entrees << entree("Historique des sessions de caisse", "/historique-sessions-caisse");
        entrees << entree("Mon imprimante thermique", "/imprimante-thermique", true)
                << entree("Devis", "/devis") << entree("Bons de commande client", "/bons-commande-clients");
        if (actionCaisse("traiter_demandes_catalogue"))
            entrees << EntreeDashboard{QStringLiteral("Demandes"), QStringLiteral("/demandes-catalogue"),
                                       false, EntreeDashboard::Genre::demandesCatalogue};
    }
    // The two branches exclude each other, so /finance is listed at most once. A user with both
    // finance and gerer_productions gets the dashboard and the charges; with gerer_productions
    // alone, just the dashboard.
    if (module("finance"))
        entrees << entree("Tableau de bord financier", "/finance") << entree("Charges globales", "/charges");
    else if (aLaPermission(QStringLiteral("gerer_productions"), QStringLiteral("stock"), permissions,
                           std::nullopt))
        entrees << entree("Tableau de bord financier", "/finance"); // its "Productions" button
    if (module("administration_boutique")) {
        entrees << entree("Gérer les collaborateurs", "/employes")
                << entree("Paramètres de caisse", "/parametres-caisse")
                << entree("Facturation & impression", "/facturation-impression");
        // The module right is not enough for this one: a collaborator who holds it gets three
        // entries in this group, an owner four.
        if (proprietaire)
            entrees << entree("Catalogue public", "/catalogue-public");
    }
    if (module("emplacements"))
        entrees << entree("Emplacements", "/emplacements");
    if (module("stock"))
        entrees << entree("Articles", "/articles");
    if (module("reapprovisionnement"))
        entrees << entree("Réapprovisionnement", "/reapprovisionnement");
    if (module("clients"))
        entrees << entree("Clients", "/clients") << entree("Créances en cours", "/creances");
    if (module("achats_fournisseurs")) {
        entrees << entree("Fournisseurs", "/fournisseurs") << entree("Bons de commande", "/bons-commande")
                << entree("Historique des réceptions", "/receptions");
    }
    if (module("services_rdv"))
        entrees << entree("Agenda boutique", "/agenda-boutique") << entree("Contrats", "/contrats");
    // Added without a test. A collaborator with no permission at all ends up with four entries:
    // this one, "Mon profil", "Changer de boutique" and "Se déconnecter".
    entrees << entree("Mon agenda", "/mon-agenda");
    // The stock module is tested a second time because its quick movements come after the agenda,
    // away from "Articles"; merging the two blocks would change the order.
    if (module("stock")) {
        entrees << entree("Entrée rapide de stock", "/entree-rapide")
                << entree("Sortie rapide de stock", "/sortie-stock")
                << entree("Transfert entre emplacements", "/transfert-intra");
    }
    if (module("inventaire"))
        entrees << entree("Inventaires", "/inventaires");
    if (proprietaire) {
        entrees << entree("Mon forfait", "/mon-forfait", true)
                << entree("Mon Ovami boutique", "/mon-wallet-boutique", true);
    }
    // The shop change has no route, so code using the list must look at the genre before it reads
    // the route.
    entrees << entree("Mon profil", "/mon-profil", true)
            << EntreeDashboard{
                   QStringLiteral("Changer de boutique"), {}, true, EntreeDashboard::Genre::changerBoutique};
    if (proprietaire)
        entrees << entree("Créer une nouvelle boutique", "/boutiques/nouvelle", true);
    // Appended last and without condition, so signing out closes the column for each user.
    entrees << EntreeDashboard{
        QStringLiteral("Se déconnecter"), {}, false, EntreeDashboard::Genre::deconnecter};
    return entrees;
}
