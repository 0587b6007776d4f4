#pragma once

#include <exception>
#include <optional>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include "app/data/models/boutique/app_invitation_collaborateur.h"
#include "platform/values/valeur.h"

// What the create-collaborator view sends to ajouterCollaborateurOuInviter.
struct NouveauCollaborateur {
    QString nom;
    QString email;
    QString telephone;
    QString motDePasse;
    QStringList boutiquesIds;
    Carte permissions;
    std::optional<QString> matricule;
    std::optional<QString> adresse;
    bool rgpdEmployeInforme = false;
    std::optional<QString> roleLabel;
};

// The six collaborator-invitation server functions. No state; every failure reaches the caller as an
// InvitationException with the French message to show.
class InvitationCollaborateurRepository final
{
public:
    QCoro::Task<> ajouterCollaborateurOuInviter(NouveauCollaborateur collaborateur);
    QCoro::Task<AppInvitationDetail> lire(QString invitationId);
    // The shop joined ("" when the backend names none).
    QCoro::Task<QString> accepter(QString invitationId);
    QCoro::Task<> refuser(QString invitationId);
    QCoro::Task<> annuler(QString invitationId);
    // The raw result ({invitations, tronque}), for ListeInvitationsEnvoyees::depuisMap.
    QCoro::Task<Carte> listerPourBoutique(QString boutiqueId);

    static InvitationException traduire(std::exception_ptr erreur);

private:
    static QCoro::Task<Carte> appeler(QString fonction, Carte arguments);
};
