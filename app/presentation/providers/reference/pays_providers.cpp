/*
 * Supplies the countries in layers: a repository, a live referential that puts the starting list
 * in place of an empty or failed one, and two values computed from that referential. Both computed
 * providers watch it, so they follow the same data.
 */
#include "app/presentation/providers/reference/pays_providers.h"

#include "app/core/repositories/reference/pays_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/pays/liste_pays.h"
#include "app/domain/pays/pays_depart.h"
#include "app/domain/pays/regle_zero_indicatif.h"

const Provider<std::shared_ptr<PaysRepository>> paysRepositoryProvider =
    provider(QStringLiteral("paysRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<PaysRepository>(*ref.watch(firestoreProvider)); });

const ProviderFlux<QList<AppPays>> paysReferentielProvider =
    providerFlux(QStringLiteral("paysReferentielProvider"), [](Ref& ref) {
        const Flux<QList<AppPays>> pays = ref.watch(paysRepositoryProvider)->ecouterPays();
        return Flux<QList<AppPays>>([pays](Flux<QList<AppPays>>::Observateur o) {
            return pays.ecouter(
                [o](const QList<AppPays>& liste) {
                    // An empty list is a normal report, so the stream goes on and a later
                    // non-empty list takes over.
                    o.valeur(liste.isEmpty() ? paysDepartEnAppPays() : liste);
                },
                [o](std::exception_ptr) {
                    // The value must go out before the end, as nothing should follow fin().
                    o.valeur(paysDepartEnAppPays());
                    o.fin();
                },
                o.fin);
        });
    });

const Provider<QList<AppPays>> paysActifsProvider =
    provider(QStringLiteral("paysActifsProvider"), [](Ref& ref) {
        const EtatAsync<QList<AppPays>> referentiel = ref.watch(paysReferentielProvider);
        // nullopt stands for no known referential, which is distinct from a known but empty list.
        return paysActifsOuRepli(referentiel.enChargement() || referentiel.aErreur() ? std::nullopt
                                                                                     : referentiel.valeur());
    });

const Provider<QSet<QString>> indicatifsZeroConserveProvider =
    provider(QStringLiteral("indicatifsZeroConserveProvider"), [](Ref& ref) {
        const EtatAsync<QList<AppPays>> referentiel = ref.watch(paysReferentielProvider);
        // The last test protects the dereference below.
        if (referentiel.enChargement() || referentiel.aErreur() || !referentiel.valeur())
            return QSet<QString>();
        return indicatifsZeroConserveDe(*referentiel.valeur());
    });
