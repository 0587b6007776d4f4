/*
 * Waits for the signed-in user's profile by polling a reader against a deadline taken from the
 * given clock. The container version supplies a reader over the profile provider and reuses the
 * same loop.
 */
#include "app/core/session/attente_profil.h"

#include <chrono>

#include <QPointer>

#include "app/core/providers/current_user_profile_provider.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{

// Ten seconds in nanoseconds; with a pause of 150 ms between reads, that allows at most 67 reads.
constexpr qint64 delaiNanosecondes = 10'000'000'000;
constexpr std::chrono::milliseconds intervalle(150);

// One integer makes instants easy to add and compare: 2 s and 5 ns give 2,000,000,005.
qint64 nanosecondes(const Horodatage& h)
{
    return h.secondes() * 1'000'000'000 + h.nanosecondes();
}

} // namespace

QCoro::Task<AppUserProfile> attendreProfilAvec(LecteurProfil lecteur, QString uid, const Horloge* horloge)
{
    const qint64 echeance = nanosecondes(horloge->maintenant()) + delaiNanosecondes;
    while (nanosecondes(horloge->maintenant()) < echeance) {
        const std::optional<AppUserProfile> profil = lecteur();
        // A profile with another uid, such as that of the previous user, counts as not there yet.
        if (profil && profil->uid == uid)
            co_return *profil;
        co_await horloge->attendre(intervalle);
    }
    throw ErreurDelaiProfil(QStringLiteral("Profil de l'utilisateur connecté introuvable."));
}

QCoro::Task<AppUserProfile> attendreProfilDe(Conteneur& conteneur, QString uid)
{
    // The wait may outlive the container (the application closing): it then stops.
    QPointer<Conteneur> c(&conteneur);
    // The reader's throw passes through the polling loop and ends the wait at once.
    LecteurProfil lecteur = [c]() {
        if (!c)
            throw ErreurDelaiProfil(
                QStringLiteral("L'application s'est arrêtée avant la lecture du profil."));
        return profilCourant(c->lire(currentUserProfileProvider));
    };
    co_return co_await attendreProfilAvec(std::move(lecteur), std::move(uid), c->lire(horlogeProvider));
}
