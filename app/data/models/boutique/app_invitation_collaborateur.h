#pragma once

#include <exception>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/values/erreur.h"

class Carte;

// A failure of a collaborator-invitation operation, with the French message to show.
class InvitationException : public Erreur
{
public:
    using Erreur::Erreur;

    // What a view shows for a failure of an invitation operation: the message of an InvitationException,
    // the connection text for any other failure.
    static QString messageDe(std::exception_ptr erreur);
};

// One module of the permissions an invitation proposes: its label and its actions' labels.
struct AppGroupePermissionsInvitation {
    QString libelle;
    QStringList actions;

    friend bool operator==(const AppGroupePermissionsInvitation&,
                           const AppGroupePermissionsInvitation&) = default;
};

// An invitation as the invited person reads it (lireInvitationCollaborateur).
struct AppInvitationDetail {
    QString boutiqueNom;
    QString invitePar;
    std::optional<QString> roleLabel;
    QList<AppGroupePermissionsInvitation> permissions;
    std::optional<QDateTime> expireLe; // local time
    QString statut;

    static AppInvitationDetail depuisMap(const Carte& resultat);
};

// An invitation the shop sent (listerInvitationsBoutique).
struct AppInvitationEnvoyee {
    QString invitationId;
    QString nomPropose;
    QString emailInvite;
    std::optional<QString> roleLabel;
    QString statut;
    std::optional<QDateTime> dateCreation; // local times
    std::optional<QDateTime> expireLe;
    std::optional<QDateTime> reponduLe;

    static AppInvitationEnvoyee depuisMap(const Carte& invitation);
};

// The shop's sent invitations in the order received; tronque: only the 50 most recent came.
struct ListeInvitationsEnvoyees {
    QList<AppInvitationEnvoyee> invitations;
    bool tronque = false;

    static ListeInvitationsEnvoyees depuisMap(const Carte& resultat);
};
