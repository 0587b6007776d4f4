#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/data/models/session/app_user_profile.h"
#include "platform/values/erreur.h"

class Conteneur;
class Horloge;

// The profile wait after a sign-in ran out of time.
class ErreurDelaiProfil : public Erreur
{
public:
    using Erreur::Erreur;
};

// Reads the current profile value (none while loading or failed).
using LecteurProfil = std::function<std::optional<AppUserProfile>()>;

// Polls the reader every 150 ms of the clock until it gives the profile of that uid; after 10 seconds of
// the clock, fails with ErreurDelaiProfil "Profil de l'utilisateur connecté introuvable.". The clock
// must outlive the wait.
QCoro::Task<AppUserProfile> attendreProfilAvec(LecteurProfil lecteur, QString uid, const Horloge* horloge);
// The same over currentUserProfileProvider and horlogeProvider of that container, which must outlive the
// wait.
QCoro::Task<AppUserProfile> attendreProfilDe(Conteneur& conteneur, QString uid);
