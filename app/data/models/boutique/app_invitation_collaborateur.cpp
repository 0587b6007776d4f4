/*
 * Turns the answers of the invitation operations into records for the views, and failures into a
 * message to show. The readers are lenient: entries that are not maps are skipped, and dates that
 * cannot be read become none. Permission keys are replaced by their labels during reading, so the
 * views receive text ready to show.
 */
#include "app/data/models/boutique/app_invitation_collaborateur.h"

#include "app/domain/entities/lecture_champs.h"
#include "app/domain/roles/catalogue_permissions.h"
#include "platform/values/valeur.h"

QString InvitationException::messageDe(std::exception_ptr erreur)
{
    // Rethrowing is how the type behind an exception_ptr is found; the pointer must hold an
    // exception, as rethrowing a null one is undefined.
    try {
        std::rethrow_exception(erreur);
    } catch (const InvitationException& e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("Connexion requise ou service momentanément indisponible. Réessayez.");
}

namespace
{

// An ISO-8601 text (with its offset) in local time; none for anything else.
std::optional<QDateTime> dateIso(const Valeur& v)
{
    if (!v.estTexte())
        return std::nullopt;
    // A text ending in T10:00:00Z becomes 11:00 on a computer at UTC+1. A malformed text gives an
    // invalid date, turned into none below.
    const QDateTime lu = QDateTime::fromString(v.versTexte(), Qt::ISODateWithMs);
    return lu.isValid() ? std::optional<QDateTime>(lu.toLocalTime()) : std::nullopt;
}

// Null gives none; an empty text is still a value, so the two stay apart.
std::optional<QString> texteOptionnel(const Valeur& v)
{
    return v.estNul() ? std::nullopt : std::optional<QString>(formeTexte(v));
}

// Keeps the order received. A value that is not a list yields no groups.
QList<AppGroupePermissionsInvitation> groupes(const Valeur& resume)
{
    QList<AppGroupePermissionsInvitation> liste;
    for (const Valeur& element : resume.liste()) {
        if (!element.estCarte())
            continue;
        const Carte& groupe = element.carte();
        const QString module = formeTexte(groupe.valeur(QStringLiteral("groupe")));
        AppGroupePermissionsInvitation g;
        // A module the catalogue does not know shows its raw key instead of disappearing.
        g.libelle = libelleModulePermission(module).value_or(module);
        // The action label is looked up together with its module, so the raw module key is passed,
        // not the label.
        for (const Valeur& action : groupe.valeur(QStringLiteral("actions")).liste())
            g.actions.append(libelleActionPermission(module, formeTexte(action)));
        liste.append(g);
    }
    return liste;
}

} // namespace

AppInvitationDetail AppInvitationDetail::depuisMap(const Carte& r)
{
    AppInvitationDetail d;
    d.boutiqueNom = formeTexte(r.valeur(QStringLiteral("boutiqueNom")));
    d.invitePar = formeTexte(r.valeur(QStringLiteral("invitePar")));
    d.roleLabel = texteOptionnel(r.valeur(QStringLiteral("roleLabel")));
    d.permissions = groupes(r.valeur(QStringLiteral("permissionsResume")));
    d.expireLe = dateIso(r.valeur(QStringLiteral("expireLe")));
    d.statut = formeTexte(r.valeur(QStringLiteral("statut")));
    return d;
}

AppInvitationEnvoyee AppInvitationEnvoyee::depuisMap(const Carte& c)
{
    AppInvitationEnvoyee i;
    i.invitationId = formeTexte(c.valeur(QStringLiteral("invitationId")));
    i.nomPropose = formeTexte(c.valeur(QStringLiteral("nomPropose")));
    i.emailInvite = formeTexte(c.valeur(QStringLiteral("emailInvite")));
    i.roleLabel = texteOptionnel(c.valeur(QStringLiteral("roleLabel")));
    i.statut = formeTexte(c.valeur(QStringLiteral("statut")));
    i.dateCreation = dateIso(c.valeur(QStringLiteral("dateCreation")));
    i.expireLe = dateIso(c.valeur(QStringLiteral("expireLe")));
    i.reponduLe = dateIso(c.valeur(QStringLiteral("reponduLe")));
    return i;
}

ListeInvitationsEnvoyees ListeInvitationsEnvoyees::depuisMap(const Carte& r)
{
    ListeInvitationsEnvoyees l;
    // Skipped entries leave no gap, so positions here can differ from those in the answer.
    for (const Valeur& element : r.valeur(QStringLiteral("invitations")).liste())
        if (element.estCarte())
            l.invitations.append(AppInvitationEnvoyee::depuisMap(element.carte()));
    // Comparing whole values lets an absent flag read as false, with no type check or conversion
    // first.
    l.tronque = r.valeur(QStringLiteral("tronque")) == Valeur(true);
    return l;
}
