/*
 * Sends each collaborator-invitation request to its server function and turns the answer into the
 * type the caller wants. The public methods pack their arguments into a Carte and go through
 * appeler, which makes the call and passes a failure to traduire. A new operation should take the
 * same route, or its errors would reach the view untranslated.
 */
#include "app/core/repositories/boutique/invitation_collaborateur_repository.h"

#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/echec_fonction_normalise.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/domain/entities/lecture_champs.h"

namespace
{

// An absent optional becomes a default Valeur, so its key is still sent; an empty but present text
// is sent as "".
Valeur texteOuNul(const std::optional<QString>& t)
{
    return t ? Valeur(*t) : Valeur();
}

Carte avecInvitation(const QString& invitationId)
{
    return Carte{{QStringLiteral("invitationId"), Valeur(invitationId)}};
}

} // namespace

// Rethrows the stored exception to find its type. The tests run from the most specific to the most
// general: the code "not-found" wins over the generic flag, and the server's own message is shown
// only when neither applies. An exception of another type falls through the empty handler to the
// generic text.
InvitationException InvitationCollaborateurRepository::traduire(std::exception_ptr erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const CloudFunctionRestException& e) {
        const EchecFonctionNormalise echec = EchecFonctionNormalise::depuis(e.statut(), e.message());
        if (echec.code == QLatin1String("not-found"))
            return InvitationException(QStringLiteral("Cette invitation n'existe plus."));
        if (echec.generique)
            return InvitationException(EchecFonctionNormalise::texteGenerique());
        // This exact server text is the key to the friendlier wording; if the server changes it,
        // the raw message is shown instead.
        if (echec.message == QLatin1String("Liste indisponible."))
            return InvitationException(
                QStringLiteral("La liste est momentanément indisponible, réessayez dans un instant."));
        return InvitationException(echec.message);
    } catch (...) {
    }
    return InvitationException(EchecFonctionNormalise::texteGenerique());
}

// Parameters are taken by value because a coroutine can outlive its caller's temporaries; the
// copies live in its frame across the suspension.
QCoro::Task<Carte> InvitationCollaborateurRepository::appeler(QString fonction, Carte arguments)
{
    std::exception_ptr erreur;
    try {
        QCoro::Task<Carte> appel = CloudFunctionsRestService::call(std::move(fonction), std::move(arguments));
        Carte resultat = co_await std::move(appel);
        co_return resultat;
    } catch (...) {
        erreur = std::current_exception();
    }
    // Reached only after a failure, since the success path has already returned from inside the
    // try.
    throw traduire(erreur);
}

QCoro::Task<> InvitationCollaborateurRepository::ajouterCollaborateurOuInviter(NouveauCollaborateur c)
{
    Liste boutiques;
    for (const QString& id : std::as_const(c.boutiquesIds))
        boutiques.push_back(Valeur(id));
    // These keys are the contract with the server function. The three optional texts go through
    // texteOuNul, so the map has the same ten keys whatever was filled in.
    Carte arguments{{QStringLiteral("nom"), Valeur(c.nom)},
                    {QStringLiteral("email"), Valeur(c.email)},
                    {QStringLiteral("telephone"), Valeur(c.telephone)},
                    {QStringLiteral("motDePasse"), Valeur(c.motDePasse)},
                    {QStringLiteral("boutiquesIds"), Valeur(boutiques)},
                    {QStringLiteral("permissions"), Valeur(c.permissions)},
                    {QStringLiteral("matricule"), texteOuNul(c.matricule)},
                    {QStringLiteral("adresse"), texteOuNul(c.adresse)},
                    {QStringLiteral("rgpdEmployeInforme"), Valeur(c.rgpdEmployeInforme)},
                    {QStringLiteral("roleLabel"), texteOuNul(c.roleLabel)}};
    QCoro::Task<Carte> appel = appeler(QStringLiteral("ajouterCollaborateurOuInviter"), std::move(arguments));
    // The answer is dropped; normal completion is the only sign of success.
    co_await std::move(appel);
}

QCoro::Task<AppInvitationDetail> InvitationCollaborateurRepository::lire(QString invitationId)
{
    QCoro::Task<Carte> appel =
        appeler(QStringLiteral("lireInvitationCollaborateur"), avecInvitation(invitationId));
    const Carte resultat = co_await std::move(appel);
    co_return AppInvitationDetail::depuisMap(resultat);
}

QCoro::Task<QString> InvitationCollaborateurRepository::accepter(QString invitationId)
{
    QCoro::Task<Carte> appel =
        appeler(QStringLiteral("accepterInvitationCollaborateur"), avecInvitation(invitationId));
    const Carte resultat = co_await std::move(appel);
    // The answer's boutiqueId is reduced to text, so the caller gets a plain string and never the
    // raw Valeur.
    co_return formeTexte(resultat.valeur(QStringLiteral("boutiqueId")));
}

QCoro::Task<> InvitationCollaborateurRepository::refuser(QString invitationId)
{
    QCoro::Task<Carte> appel =
        appeler(QStringLiteral("refuserInvitationCollaborateur"), avecInvitation(invitationId));
    co_await std::move(appel);
}

QCoro::Task<> InvitationCollaborateurRepository::annuler(QString invitationId)
{
    QCoro::Task<Carte> appel =
        appeler(QStringLiteral("annulerInvitationCollaborateur"), avecInvitation(invitationId));
    co_await std::move(appel);
}

QCoro::Task<Carte> InvitationCollaborateurRepository::listerPourBoutique(QString boutiqueId)
{
    QCoro::Task<Carte> appel = appeler(QStringLiteral("listerInvitationsBoutique"),
                                       Carte{{QStringLiteral("boutiqueId"), Valeur(boutiqueId)}});
    Carte resultat = co_await std::move(appel);
    co_return resultat;
}
