/*
 * Reads the shops named in the user's profile and, separately, records activity for the chosen
 * shop. The detailed result depends on the profile and the database; the plain list is taken from
 * that result instead of reading the documents again. The activity provider depends on the active
 * shop and yields no useful value: it is there for its effect.
 */
#include "app/core/providers/boutiques_accessibles_providers.h"

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/session/activite_boutique.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{

// The identifiers are taken by value so the coroutine keeps its own copy while suspended; base
// must stay alive until the last read.
QCoro::Task<BoutiquesAccessibles> lireBoutiques(BaseDocuments* base, QStringList ids)
{
    BoutiquesAccessibles resultat;
    for (const QString& id : ids) {
        const RefDocument boutique = base->collection(QStringLiteral("boutiques")).document(id);
        // Stays empty after a refused read, so the existence test below skips that shop. Three ids
        // with one refused and one missing give one shop and a refusal count of 1.
        std::optional<InstantaneDocument> lu;
        try {
            lu.emplace(co_await base->lire(boutique));
        } catch (const ErreurCloud& e) {
            if (e.code() != QLatin1String("permission-denied"))
                throw;
            ++resultat.nombreRefusees;
        }
        if (lu && lu->existe())
            resultat.boutiques.append(AppBoutiqueResume::depuisFirestore(id, lu->donnees()));
    }
    co_return resultat;
}

} // namespace

const ProviderFutur<BoutiquesAccessibles> accessibleBoutiquesDetailProvider = providerFutur(
    QStringLiteral("accessibleBoutiquesDetailProvider"), [](Ref ref) -> QCoro::Task<BoutiquesAccessibles> {
        const std::optional<AppUserProfile> profil = profilCourant(ref.watch(currentUserProfileProvider));
        BaseDocuments* base = ref.watch(firestoreProvider);
        // Without a profile, which includes the time it is loading, the list is empty and the
        // result has no shops and no refusals.
        const QStringList ids = profil ? profil->boutiquesIds : QStringList();
        co_return co_await lireBoutiques(base, ids);
    });

const ProviderFutur<QList<AppBoutiqueResume>> accessibleBoutiquesProvider = providerFutur(
    QStringLiteral("accessibleBoutiquesProvider"), [](Ref ref) -> QCoro::Task<QList<AppBoutiqueResume>> {
        // The watch makes the list depend on the detailed result; the value comes from the wait
        // below.
        ref.watch(accessibleBoutiquesDetailProvider);
        const BoutiquesAccessibles detail =
            co_await ref.conteneur().attendre(accessibleBoutiquesDetailProvider);
        co_return detail.boutiques;
    });

const Provider<std::monostate> enregistrerActiviteBoutiqueProvider =
    provider(QStringLiteral("enregistrerActiviteBoutiqueProvider"), [](Ref& ref) {
        const std::optional<QString> boutiqueId = ref.watch(activeBoutiqueIdProvider);
        BaseDocuments* base = ref.watch(firestoreProvider);
        if (boutiqueId)
            enregistrerActiviteBoutique(*base, *boutiqueId,
                                        ref.watch(horlogeProvider)->maintenantDateTime().date());
        return std::monostate();
    });
