#pragma once

#include <optional>

#include <QString>

#include "app/data/models/session/app_user_profile.h"
#include "platform/state/etat_async.h"

// What an operators' screen (super administrator or delegated administrator) shows for the watched
// profile: the wait, the failed profile ("Erreur : <text>"), "— Accès restreint —" for any other account
// or nobody, or the operator's profile.
struct AccesOperateur {
    enum class Etat { Chargement, Erreur, Restreint, Operateur };
    Etat etat = Etat::Chargement;
    QString message;                      // the text shown in place of the screen when refused
    std::optional<AppUserProfile> profil; // when Operateur

    bool refuse() const { return etat == Etat::Erreur || etat == Etat::Restreint; }
};

AccesOperateur accesOperateur(const EtatAsync<std::optional<AppUserProfile>>& profil);
