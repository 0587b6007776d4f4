#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

class Valeur;

// One pending collaborator invitation of the signed-in user, as the backend keeps it in the
// invitations_en_attente field of the user's employee document.
struct AppInvitationEnAttente {
    QString invitationId;
    QString boutiqueNom;
    std::optional<QDateTime> expireLe; // local time

    // Never fails: a value that is not a list gives an empty list; entries that are not maps or lack a
    // non-empty text invitation_id are skipped; expire_le is kept only when it is a timestamp.
    static QList<AppInvitationEnAttente> listeDepuisMarqueur(const Valeur& marqueur);
    // No expiry, or one not after now.
    bool estExpiree(const QDateTime& maintenant) const { return !expireLe || *expireLe <= maintenant; }

    friend bool operator==(const AppInvitationEnAttente&, const AppInvitationEnAttente&) = default;
};
