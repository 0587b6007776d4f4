#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>

#include "app/data/models/boutique/app_invitation_en_attente.h"
#include "app/data/models/clients/app_fiche_client_liee.h"
#include "app/data/models/reseau/app_collaborateur_dealer.h"
#include "app/domain/entities/app_type_compte.h"
#include "platform/values/horodatage.h"

class Carte;

// The profile of the signed-in user, built from the source that decided its account type. Builders
// that read a document throw ErreurValeur when a field does not have the expected type.
struct AppUserProfile {
    QString uid; // the authentication uid, for every account type
    AppTypeCompte typeCompte = AppTypeCompte::proprietaire;
    QStringList boutiquesIds;
    std::optional<QString> statutReseau;                 // network actor: "actif" when the field is absent
    std::optional<QString> statutCycleVie;               // network actor
    std::optional<QString> positionReseau;               // network actor: position, else type
    std::optional<bool> contratDealerRequis;             // network actor
    std::optional<QString> versionContratDealerAcceptee; // network actor
    QList<AppFicheClientLiee> fichesLiees;               // client
    std::optional<Horodatage> derniereInfoLue;           // owner, employee, network actor
    QList<AppInvitationEnAttente> invitationsEnAttente;  // employee
    std::optional<AppCollaborateurDealer> collaborateurDealer;

    // supraAdmin or adminDelegue, from the token's claims: every list empty, every option none.
    static AppUserProfile administrateur(const QString& uid, AppTypeCompte type);
    // From a snapshot of collaborateurs_dealer/{uid}: its id and data, or none while it does not exist.
    static AppUserProfile collaborateur(const QString& uid,
                                        const std::optional<std::pair<QString, Carte>>& document);
    // From the network actor's reseau document.
    static AppUserProfile depuisReseau(const QString& uid, const Carte& donnees);
    // From utilisateurs/{uid}.
    static AppUserProfile depuisProprietaire(const QString& uid, const Carte& donnees);
    // From the first employes document carrying the uid.
    static AppUserProfile depuisEmploye(const QString& uid, const Carte& donnees);
    // From comptes_clients/{uid}: the shop ids are the boutique_id of each linked file, in order.
    static AppUserProfile depuisCompteClient(const QString& uid, const Carte& donnees);

    // The audience under which the user sees targeted platform information, or none.
    std::optional<QString> audiencePublicCible() const;

    friend bool operator==(const AppUserProfile&, const AppUserProfile&) = default;
};
