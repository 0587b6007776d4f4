/*
 * Extracts the usable pending invitations from a marker field, in their stored order, dropping bad
 * entries one at a time so that one of them does not hide the others.
 */
#include "app/data/models/boutique/app_invitation_en_attente.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/valeur.h"

QList<AppInvitationEnAttente> AppInvitationEnAttente::listeDepuisMarqueur(const Valeur& marqueur)
{
    QList<AppInvitationEnAttente> invitations;
    for (const Valeur& element : marqueur.liste()) {
        if (!element.estCarte())
            continue;
        const Carte& entree = element.carte();
        const Valeur id = entree.valeur(QStringLiteral("invitation_id"));
        // An entry without an id is dropped, since nothing would identify the invitation.
        if (!id.estTexte() || id.versTexte().isEmpty())
            continue;
        AppInvitationEnAttente invitation;
        invitation.invitationId = id.versTexte();
        invitation.boutiqueNom = formeTexte(entree.valeur(QStringLiteral("boutique_nom_enc")));
        const Valeur expire = entree.valeur(QStringLiteral("expire_le"));
        // Otherwise the expiry stays none, which estExpiree counts as expired.
        if (expire.estHorodatage())
            invitation.expireLe = expire.versHorodatage().versQDateTimeLocale();
        invitations.append(invitation);
    }
    return invitations;
}
