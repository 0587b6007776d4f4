/*
 * Decides from the location, the sign-in state and the profile whether the router stays or goes
 * elsewhere. Without a user only the public locations are open; with one, the account type picks a
 * rule, which either accepts the location or names a target. A target must itself be accepted by
 * the rule that names it, otherwise the router would be redirected again from there. A new target
 * or page therefore has to be added to the matching list as well.
 */
#include "app/core/router/redirection.h"

#include <QStringList>

#include "platform/reference/contrat_dealer.h"

namespace
{

// Compares the whole path, case included: "/login" matches, "/login/" or "/login/x" does not.
// Locations with a variable tail need a prefix test beside the list.
bool estParmi(const QString& location, std::initializer_list<const char16_t*> locations)
{
    for (const char16_t* l : locations) {
        if (QStringView(location) == QStringView(l))
            return true;
    }
    return false;
}

bool estPublique(const QString& location)
{
    return estParmi(location, {u"/login", u"/register", u"/client/login", u"/client/creer-compte"});
}

// The trailing slash in the prefix admits "/admin/dettes-credit-talvo/42" but not a sibling such
// as "/admin/dettes-credit-talvo-x"; the bare page is matched by the list.
bool estDetteCredit(const QString& location)
{
    return estParmi(location, {u"/admin/envoyer-credit-dette", u"/admin/dettes-credit-talvo"}) ||
           location.startsWith(QStringLiteral("/admin/dettes-credit-talvo/"));
}

// An admin page missing from this list sends both admin types back to "/admin". The debt pages are
// listed here too, so a delegated admin is kept off them only by the test that pourProfil makes
// first.
bool estAdministration(const QString& location)
{
    return estParmi(location, {u"/admin",
                               u"/config-reseau",
                               u"/admin/liaison-clients",
                               u"/admin/forfaits",
                               u"/admin/assigner-forfait",
                               u"/admin/addons-forfait",
                               u"/admin/recharger-credit-talvo",
                               u"/admin/envoyer-credit-dette",
                               u"/admin/dettes-credit-talvo",
                               u"/admin/compte-administration",
                               u"/admin/compte-supra-admin",
                               u"/admin/toutes-les-boutiques",
                               u"/admin/admins-delegues",
                               u"/admin/devises",
                               u"/admin/secteurs-activite",
                               u"/admin/pays",
                               u"/admin/centre-export",
                               u"/admin/informations",
                               u"/admin/candidatures-dealer",
                               u"/admin/centre-aide",
                               u"/admin/candidatures-dealer-reseau",
                               u"/admin/parcours-dealer",
                               u"/admin/dealers-valides",
                               u"/admin/banque-questions",
                               u"/admin/config-examen",
                               u"/admin/validation-candidats"}) ||
           location.startsWith(QStringLiteral("/admin/dettes-credit-talvo/"));
}

bool estCollaborateurDealer(const QString& location, const AppUserProfile& profil)
{
    // Distributing needs a collaborator record that is active; without one the account is sent to
    // "/collaborateur-dealer", which stays open to it.
    if (location == QStringLiteral("/collaborateur-dealer/distribuer"))
        return profil.collaborateurDealer && profil.collaborateurDealer->estActif();
    return estParmi(location, {u"/collaborateur-dealer", u"/mentions-legales", u"/compte-desactive"});
}

bool estCandidatPreselectionne(const QString& location)
{
    return estParmi(location, {u"/reseau/preselectionne", u"/reseau/informations", u"/reseau/centre-aide",
                               u"/reseau/examen", u"/reseau/examen/resultat"});
}

bool estReseau(const QString& location)
{
    return estParmi(location, {u"/reseau", u"/mentions-legales", u"/reseau/bareme", u"/reseau/informations",
                               u"/reseau/centre-aide"}) ||
           location.startsWith(QStringLiteral("/reseau/mes-dettes")) ||
           location.startsWith(QStringLiteral("/reseau/collaborateurs"));
}

// Stays when the location is the target itself, goes to the target otherwise.
std::optional<QString> retenirSur(const QString& location, const QString& cible)
{
    if (location == cible)
        return std::nullopt;
    return cible;
}

// The order matters: a disabled account is held before its stage is read, and the contract is
// asked only of accounts past the two candidate stages. A missing status counts as "actif" and a
// missing stage as "dealer"; a stage with any other name is handled as a dealer too.
std::optional<QString> pourReseau(const QString& location, const AppUserProfile& profil)
{
    if (profil.statutReseau.value_or(QStringLiteral("actif")) != QStringLiteral("actif"))
        return retenirSur(location, QStringLiteral("/compte-desactive"));
    const QString cycle = profil.statutCycleVie.value_or(QStringLiteral("dealer"));
    if (cycle == QStringLiteral("candidat"))
        return retenirSur(location, QStringLiteral("/reseau/attente"));
    if (cycle == QStringLiteral("preselectionne")) {
        if (estCandidatPreselectionne(location))
            return std::nullopt;
        return QStringLiteral("/reseau/preselectionne");
    }
    // An accepted version puts the contract in play even when it is not flagged as required, so a
    // dealer who accepted an earlier version is held again once the current one changes. An empty
    // accepted version differs from the current one, so a contract required but never accepted is
    // caught by the same comparison.
    const bool contratEnJeu =
        profil.contratDealerRequis.value_or(false) || profil.versionContratDealerAcceptee.has_value();
    if (contratEnJeu && profil.versionContratDealerAcceptee != versionContratDealerActuelle())
        return retenirSur(location, QStringLiteral("/reseau/contrat"));
    if (estReseau(location))
        return std::nullopt;
    return QStringLiteral("/reseau");
}

std::optional<QString> pourProfil(const QString& location, const AppUserProfile& profil)
{
    switch (profil.typeCompte) {
    case AppTypeCompte::supraAdmin:
    case AppTypeCompte::adminDelegue:
        if (profil.typeCompte == AppTypeCompte::adminDelegue && estDetteCredit(location))
            return QStringLiteral("/admin");
        if (estAdministration(location))
            return std::nullopt;
        return QStringLiteral("/admin");
    case AppTypeCompte::collaborateurDealer:
        if (estCollaborateurDealer(location, profil))
            return std::nullopt;
        return QStringLiteral("/collaborateur-dealer");
    case AppTypeCompte::reseau:
        return pourReseau(location, profil);
    case AppTypeCompte::proprietaire:
    case AppTypeCompte::employe:
    case AppTypeCompte::client:
        break;
    }
    // An owner without a shop is held on the creation page; once boutiquesIds has an entry, that
    // same page leads to the dashboard below. Employees and clients are not held.
    if (profil.typeCompte == AppTypeCompte::proprietaire && profil.boutiquesIds.isEmpty())
        return retenirSur(location, QStringLiteral("/creation-boutique"));
    if (estPublique(location) || location == QStringLiteral("/creation-boutique"))
        return QStringLiteral("/dashboard");
    return std::nullopt;
}

} // namespace

std::optional<QString> redirectionPour(const QString& location,
                                       bool utilisateurConnecte,
                                       const EtatAsync<std::optional<AppUserProfile>>& etatProfil)
{
    // Tested before the profile, so that a profile still held after sign-out has no say.
    if (!utilisateurConnecte) {
        if (estPublique(location))
            return std::nullopt;
        return QStringLiteral("/login");
    }
    if (etatProfil.enChargement() || !etatProfil.aDonnee() || !etatProfil.valeur()->has_value())
        return std::nullopt;
    // The first dereference opens the state's value, the second the optional profile; both were
    // checked above.
    return pourProfil(location, **etatProfil.valeur());
}
